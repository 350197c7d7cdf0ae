/*
 * Compares each saved view of a model file with every display of the scene that bears its name,
 * and the file's own counts with what was listed or shown. TruthMismatchesAbout first judges the
 * file as a whole, then walks the views, finds their displays by name and asks each display about
 * every annotation of the file. It collects differences and does not stop at the first, so an
 * empty result means agreement. TruthMismatches runs the same comparison and keeps the texts, in
 * the same order.
 */
#include "ModelTruth.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace qovscene {

std::vector<TruthMismatch> TruthMismatchesAbout(const ModelTruth& iTruth,
                                                const std::vector<SceneDisplay>& iDisplays) {
  std::vector<TruthMismatch> mismatches;
  if (iTruth.cameras > 0 && iTruth.views.empty())
    mismatches.push_back({"the file's views: the file holds " + std::to_string(iTruth.cameras) +
                              " camera models, and none saves a view",
                          SIZE_MAX,
                          {}});
  // The sign is tested before the cast: -1, for no count, would turn into a huge unsigned number
  // and differ from any real size. A count of 0 is compared like the others.
  if (iTruth.annotationsCounted >= 0 &&
      static_cast<std::size_t>(iTruth.annotationsCounted) != iTruth.annotations.size())
    mismatches.push_back(
        {"the file's counts: the model holds " + std::to_string(iTruth.annotations.size()) +
             " annotations; the file counts " + std::to_string(iTruth.annotationsCounted),
         SIZE_MAX,
         {}});
  // Each scene's displays, in play order; the UUIDs looked up by hash, with no copy of a text:
  // a model of 10^5 annotations asks each display about every one of them.
  using Uuids = std::unordered_set<std::string_view>;
  // The keys are views into the names in iDisplays, which outlives the map. A scene displayed
  // twice has two indices here and is judged twice.
  std::unordered_map<std::string_view, std::vector<std::size_t>> displaysOf;
  for (std::size_t d = 0; d < iDisplays.size(); ++d) displaysOf[iDisplays[d].name].push_back(d);
  for (const ViewTruth& view : iTruth.views) {
    const Uuids presented(view.presented.begin(), view.presented.end());
    const auto found = displaysOf.find(view.name);
    const bool displayed = found != displaysOf.end();
    // A view without a display gets an empty list, so the loop does nothing and the report after
    // it speaks instead.
    for (const std::size_t d : displayed ? found->second : std::vector<std::size_t>()) {
      const SceneDisplay& display = iDisplays[d];
      const Uuids shown(display.shown.begin(), display.shown.end());
      const Uuids hidden(display.hidden.begin(), display.hidden.end());
      const std::string scene = "scene \"" + view.name + "\"";
      auto add = [&](const std::string& iUuid, const std::string& iWhat) {
        mismatches.push_back({"the file's views: " + scene + ": " + iUuid + iWhat, d, iUuid});
      };
      for (const std::string& uuid : iTruth.annotations) {
        const bool due = presented.count(uuid) != 0;
        if (shown.count(uuid) != 0) {
          if (!due) add(uuid, " is shown; the view does not present it");
        } else if (hidden.count(uuid) != 0) {
          if (due) add(uuid, " is hidden; the view presents it");
        } else {
          add(uuid, std::string(" is neither shown nor hidden; the view ") +
                        (due ? "presents it" : "does not present it"));
        }
      }
      // The sets count a repeated UUID once. With a count of 3 and two different UUIDs shown, this
      // adds a line even if each annotation agreed with the view.
      if (view.counted >= 0 && static_cast<std::size_t>(view.counted) != shown.size())
        mismatches.push_back({"the file's counts: " + scene + " shows " +
                                  std::to_string(shown.size()) + " annotations; the file counts " +
                                  std::to_string(view.counted) + " for its view",
                              d,
                              {}});
    }
    if (!displayed)
      mismatches.push_back(
          {"the file's views: scene \"" + view.name + "\" was never displayed", SIZE_MAX, {}});
  }
  return mismatches;
}

std::vector<std::string> TruthMismatches(const ModelTruth& iTruth,
                                         const std::vector<SceneDisplay>& iDisplays) {
  std::vector<std::string> texts;
  // The reference is not const so that the text can be moved out of the temporary result, which
  // lives until the loop ends.
  for (TruthMismatch& mismatch : TruthMismatchesAbout(iTruth, iDisplays))
    texts.push_back(std::move(mismatch.text));
  return texts;
}

}  // namespace qovscene
