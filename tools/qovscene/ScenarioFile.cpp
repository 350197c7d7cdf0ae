// Reading a scenario from JSON and checking it as a whole.
//
// The JSON library's exceptions stay in this file: parsing errors are caught where the text is
// parsed, and every other problem is raised as a Failure that carries the JSON path of the
// offending value, caught at the entry points. Values are tested for their type before they
// are read, so no conversion can throw.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "Scenario.h"

namespace qovscene {

namespace {

using Json = nlohmann::ordered_json;

// The product tree may not be deeper than this, nor give more occurrences than that.
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxOccurrences = 100000;

struct Failure {
  std::string where;  // JSON path; empty for the whole document
  std::string message;
};

[[noreturn]] void Fail(const std::string& iWhere, const std::string& iMessage) {
  throw Failure{iWhere, iMessage};
}

std::string Quoted(const std::string& iText) { return "\"" + iText + "\""; }

// A JSON pointer token: "~" and "/" escaped.
std::string Token(const std::string& iKey) {
  std::string token;
  for (char c : iKey) {
    if (c == '~')
      token += "~0";
    else if (c == '/')
      token += "~1";
    else
      token += c;
  }
  return token;
}

std::string At(const std::string& iPath, const std::string& iKey) {
  return iPath + "/" + Token(iKey);
}
std::string At(const std::string& iPath, std::size_t iIndex) {
  return iPath + "/" + std::to_string(iIndex);
}

std::string TypeOf(const Json& iValue) { return iValue.type_name(); }

// An object whose keys are checked against the ones the format knows.
class Object {
 public:
  Object(const Json& iValue, std::string iPath, std::initializer_list<const char*> iKnown)
      : m_Value(iValue), m_Path(std::move(iPath)) {
    if (!iValue.is_object()) Fail(m_Path, "expected an object, found " + TypeOf(iValue));
    for (auto it = iValue.begin(); it != iValue.end(); ++it) {
      bool known = false;
      for (const char* key : iKnown) known = known || it.key() == key;
      if (known) continue;
      std::string list;
      for (const char* key : iKnown) list += (list.empty() ? "" : ", ") + std::string(key);
      Fail(At(m_Path, it.key()), "unknown key " + Quoted(it.key()) + " (known here: " + list + ")");
    }
  }

  const std::string& Path() const { return m_Path; }
  std::string PathOf(const char* iKey) const { return At(m_Path, iKey); }
  const Json* Find(const char* iKey) const {
    auto found = m_Value.find(iKey);
    return found != m_Value.end() ? &*found : nullptr;
  }
  const Json& Require(const char* iKey) const {
    const Json* value = Find(iKey);
    if (value == nullptr) Fail(m_Path, "missing key " + Quoted(iKey));
    return *value;
  }

  std::string String(const char* iKey, bool iRequired, const std::string& iDefault = "") const {
    const Json* value = iRequired ? &Require(iKey) : Find(iKey);
    if (value == nullptr) return iDefault;
    if (!value->is_string()) Fail(PathOf(iKey), "expected a string, found " + TypeOf(*value));
    return value->get_ref<const std::string&>();
  }
  bool Bool(const char* iKey, bool iDefault) const {
    const Json* value = Find(iKey);
    if (value == nullptr) return iDefault;
    if (!value->is_boolean()) Fail(PathOf(iKey), "expected true or false, found " + TypeOf(*value));
    return value->get<bool>();
  }
  // The array under the key, or null when the key is absent.
  const Json* Array(const char* iKey, bool iRequired = false) const {
    const Json* value = iRequired ? &Require(iKey) : Find(iKey);
    if (value == nullptr) return nullptr;
    if (!value->is_array()) Fail(PathOf(iKey), "expected an array, found " + TypeOf(*value));
    return value;
  }
  // One of a few words.
  int Choice(const char* iKey, std::initializer_list<const char*> iWords) const {
    const std::string word = String(iKey, false, *iWords.begin());
    int index = 0;
    std::string list;
    for (const char* candidate : iWords) {
      if (word == candidate) return index;
      list += (list.empty() ? "" : " or ") + Quoted(candidate);
      ++index;
    }
    Fail(PathOf(iKey), "expected " + list + ", found " + Quoted(word));
  }

 private:
  const Json& m_Value;
  std::string m_Path;
};

// A name that labels nodes and occurrences: not empty, and without the "/" that joins
// occurrence labels.
std::string Name(const Object& iObject, const char* iKey) {
  std::string name = iObject.String(iKey, true);
  if (name.empty()) Fail(iObject.PathOf(iKey), "empty name");
  if (name.find('/') != std::string::npos)
    Fail(iObject.PathOf(iKey), "a name cannot hold \"/\", which joins occurrence labels");
  return name;
}

// The alias shown for an object: the given one, which may not be empty, or the default.
std::string Alias(const Object& iObject, const std::string& iDefault) {
  if (iObject.Find("alias") == nullptr) return iDefault;
  std::string alias = iObject.String("alias", true);
  if (alias.empty()) Fail(iObject.PathOf("alias"), "empty alias");
  return alias;
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------
Child ReadChild(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"name", "of"});
  Child child;
  child.name = Name(object, "name");
  child.of = object.String("of", true);
  child.where = iPath;
  return child;
}

Product ReadProduct(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"name", "alias", "way", "instances", "representations"});
  Product product;
  product.name = Name(object, "name");
  product.alias = Alias(object, product.name);
  product.way = object.Choice("way", {"reference", "occurrence"}) == 0 ? ProductWay::Reference
                                                                       : ProductWay::Occurrence;
  product.where = iPath;
  if (const Json* instances = object.Array("instances"))
    for (std::size_t i = 0; i < instances->size(); ++i)
      product.instances.push_back(ReadChild((*instances)[i], At(object.PathOf("instances"), i)));
  if (const Json* reps = object.Array("representations"))
    for (std::size_t i = 0; i < reps->size(); ++i)
      product.representations.push_back(
          ReadChild((*reps)[i], At(object.PathOf("representations"), i)));
  return product;
}

Annotation ReadAnnotation(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"uuid", "alias", "shown"});
  Annotation annotation;
  annotation.uuid = object.String("uuid", true);
  annotation.alias = Alias(object, annotation.uuid);
  annotation.shown = object.Bool("shown", true);
  annotation.where = iPath;
  return annotation;
}

Set ReadSet(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath,
                      {"uuid", "alias", "enable", "visu", "shown", "at", "owner", "members"});
  Set set;
  set.uuid = object.String("uuid", true);
  set.alias = Alias(object, set.uuid);
  set.enable = object.Bool("enable", true);
  set.visu = object.Bool("visu", true);
  set.shown = object.Bool("shown", true);
  set.at = object.String("at", false);
  if (object.Find("at") != nullptr && set.at.empty()) Fail(object.PathOf("at"), "empty label");
  set.owner =
      object.Choice("owner", {"representation", "site"}) == 0 ? Owner::Representation : Owner::Site;
  set.where = iPath;
  if (const Json* members = object.Find("members")) {
    const Object lists(*members, object.PathOf("members"), {"A", "B", "C", "D"});
    for (int list = 0; list < kMemberLists; ++list) {
      const std::string key(1, ListName(list));
      const Json* entries = lists.Array(key.c_str());
      if (entries == nullptr) continue;
      for (std::size_t i = 0; i < entries->size(); ++i)
        set.members[list].push_back(
            ReadAnnotation((*entries)[i], At(lists.PathOf(key.c_str()), i)));
    }
  }
  return set;
}

Representation ReadRepresentation(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"name", "alias", "way", "sets"});
  Representation rep;
  rep.name = object.String("name", true);
  if (rep.name.empty()) Fail(object.PathOf("name"), "empty name");
  rep.alias = Alias(object, rep.name);
  rep.way =
      object.Choice("way", {"instance", "occurrence"}) == 0 ? SetWay::Instance : SetWay::Occurrence;
  rep.where = iPath;
  if (const Json* sets = object.Array("sets"))
    for (std::size_t i = 0; i < sets->size(); ++i)
      rep.sets.push_back(ReadSet((*sets)[i], At(object.PathOf("sets"), i)));
  return rep;
}

Change ReadChange(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"hide", "show", "disable", "enable"});
  if (iValue.size() != 1)
    Fail(iPath, "a change has exactly one key (hide, show, disable or enable), found " +
                    std::to_string(iValue.size()));
  const std::string key = iValue.begin().key();
  Change change;
  change.kind = key == "hide"      ? ChangeKind::Hide
                : key == "show"    ? ChangeKind::Show
                : key == "disable" ? ChangeKind::Disable
                                   : ChangeKind::Enable;
  change.uuid = object.String(key.c_str(), true);
  change.where = object.PathOf(key.c_str());
  return change;
}

void ReadDocument(const Json& iDocument, const std::string& iDefaultName, Scenario& oScenario) {
  const Object top(iDocument, "",
                   {"name", "description", "root", "products", "representations", "changes"});
  oScenario.name = top.String("name", false, iDefaultName);
  top.String("description", false);
  oScenario.rootName = top.String("root", true);
  const Json& products = *top.Array("products", true);
  for (std::size_t i = 0; i < products.size(); ++i)
    oScenario.products.push_back(ReadProduct(products[i], At(top.PathOf("products"), i)));
  if (const Json* reps = top.Array("representations"))
    for (std::size_t i = 0; i < reps->size(); ++i)
      oScenario.representations.push_back(
          ReadRepresentation((*reps)[i], At(top.PathOf("representations"), i)));
  if (const Json* changes = top.Array("changes"))
    for (std::size_t i = 0; i < changes->size(); ++i)
      oScenario.changes.push_back(ReadChange((*changes)[i], At(top.PathOf("changes"), i)));
}

// ---------------------------------------------------------------------------------------------
// Checks of the whole
// ---------------------------------------------------------------------------------------------
void ResolveNames(Scenario& ioScenario) {
  std::map<std::string, std::size_t> products;
  std::map<std::string, std::size_t> reps;
  for (std::size_t i = 0; i < ioScenario.products.size(); ++i) {
    const Product& product = ioScenario.products[i];
    if (!products.emplace(product.name, i).second)
      Fail(product.where + "/name", "a second product named " + Quoted(product.name));
  }
  for (std::size_t i = 0; i < ioScenario.representations.size(); ++i) {
    const Representation& rep = ioScenario.representations[i];
    if (!reps.emplace(rep.name, i).second)
      Fail(rep.where + "/name", "a second representation named " + Quoted(rep.name));
  }

  auto found = products.find(ioScenario.rootName);
  if (found == products.end()) Fail("/root", "no product named " + Quoted(ioScenario.rootName));
  ioScenario.root = found->second;

  for (Product& product : ioScenario.products) {
    std::set<std::string> childNames;
    for (Child& child : product.representations) {
      auto rep = reps.find(child.of);
      if (rep == reps.end())
        Fail(child.where + "/of", "no representation named " + Quoted(child.of));
      child.target = rep->second;
      if (!childNames.insert(child.name).second)
        Fail(child.where + "/name",
             "a second child named " + Quoted(child.name) + " in product " + Quoted(product.name));
    }
    for (Child& child : product.instances) {
      auto target = products.find(child.of);
      if (target == products.end())
        Fail(child.where + "/of", "no product named " + Quoted(child.of));
      child.target = target->second;
      if (!childNames.insert(child.name).second)
        Fail(child.where + "/name",
             "a second child named " + Quoted(child.name) + " in product " + Quoted(product.name));
    }
  }
}

// A depth-first walk of the instance graph, without recursion: a cycle or a structure deeper
// than kMaxDepth stops it at the instance that closes or deepens it.
void CheckProductTree(const Scenario& iScenario) {
  enum Mark { kNew, kOnPath, kDone };
  std::vector<Mark> marks(iScenario.products.size(), kNew);
  struct Step {
    std::size_t product;
    std::size_t next;
  };
  for (std::size_t start = 0; start < iScenario.products.size(); ++start) {
    if (marks[start] != kNew) continue;
    std::vector<Step> path{{start, 0}};
    marks[start] = kOnPath;
    while (!path.empty()) {
      Step& step = path.back();
      const Product& product = iScenario.products[step.product];
      if (step.next == product.instances.size()) {
        marks[step.product] = kDone;
        path.pop_back();
        continue;
      }
      const Child& instance = product.instances[step.next++];
      if (marks[instance.target] == kOnPath) {
        std::string cycle;
        bool inCycle = false;
        for (const Step& on : path) {
          inCycle = inCycle || on.product == instance.target;
          if (inCycle) cycle += iScenario.products[on.product].name + " -> ";
        }
        Fail(instance.where + "/of",
             "cycle in the product tree: " + cycle + iScenario.products[instance.target].name);
      }
      if (marks[instance.target] == kDone) continue;
      if (path.size() >= kMaxDepth)
        Fail(instance.where + "/of",
             "the product tree is more than " + std::to_string(kMaxDepth) + " levels deep");
      marks[instance.target] = kOnPath;
      path.push_back({instance.target, 0});
    }
  }
}

std::size_t CountOccurrences(const Scenario& iScenario, std::size_t iProduct,
                             std::map<std::size_t, std::size_t>& ioMemo) {
  auto found = ioMemo.find(iProduct);
  if (found != ioMemo.end()) return found->second;
  const Product& product = iScenario.products[iProduct];
  std::size_t count = 1 + product.representations.size();
  for (const Child& instance : product.instances) {
    count += CountOccurrences(iScenario, instance.target, ioMemo);
    if (count > kMaxOccurrences) break;
  }
  ioMemo[iProduct] = count;
  return count;
}

void AddOccurrences(Scenario& ioScenario, std::size_t iOccurrence) {
  const Occurrence parent = ioScenario.occurrences[iOccurrence];
  if (parent.isRepresentation) return;
  const Product& product = ioScenario.products[parent.target];
  for (const Child& rep : product.representations) {
    ioScenario.occurrences[iOccurrence].children.push_back(ioScenario.occurrences.size());
    ioScenario.occurrences.push_back({parent.label + "/" + rep.name, true, rep.target, {}});
  }
  for (const Child& instance : product.instances) {
    const std::size_t child = ioScenario.occurrences.size();
    ioScenario.occurrences[iOccurrence].children.push_back(child);
    ioScenario.occurrences.push_back(
        {parent.label + "/" + instance.name, false, instance.target, {}});
    AddOccurrences(ioScenario, child);
  }
}

void BuildOccurrenceTree(Scenario& ioScenario) {
  std::map<std::size_t, std::size_t> memo;
  if (CountOccurrences(ioScenario, ioScenario.root, memo) > kMaxOccurrences)
    Fail("/root", "the product tree below " + Quoted(ioScenario.rootName) + " gives more than " +
                      std::to_string(kMaxOccurrences) + " occurrences");
  ioScenario.occurrences.clear();
  ioScenario.occurrences.push_back(
      {ioScenario.products[ioScenario.root].name, false, ioScenario.root, {}});
  AddOccurrences(ioScenario, 0);
}

void CheckUuids(const Scenario& iScenario) {
  std::map<std::string, std::string> seen;  // UUID -> where first given
  auto check = [&seen](const std::string& iUuid, const std::string& iWhere) {
    if (iUuid.empty()) Fail(iWhere + "/uuid", "empty UUID");
    auto entry = seen.emplace(iUuid, iWhere + "/uuid");
    if (!entry.second)
      Fail(iWhere + "/uuid",
           "duplicate UUID " + Quoted(iUuid) + ", first given at " + entry.first->second);
  };
  for (const Representation& rep : iScenario.representations)
    for (const Set& set : rep.sets) {
      check(set.uuid, set.where);
      for (const auto& list : set.members)
        for (const Annotation& annotation : list) check(annotation.uuid, annotation.where);
    }
}

// Each set needs the one place where the host keeps it: the representation's single
// representation instance, or one of its occurrences below the root. A place keeps one set.
void PlaceSets(Scenario& ioScenario) {
  std::vector<std::size_t> aggregations(ioScenario.representations.size(), 0);
  for (const Product& product : ioScenario.products)
    for (const Child& child : product.representations) ++aggregations[child.target];

  for (std::size_t r = 0; r < ioScenario.representations.size(); ++r) {
    Representation& rep = ioScenario.representations[r];
    if (rep.sets.empty()) continue;
    if (rep.way == SetWay::Instance) {
      if (aggregations[r] != 1)
        Fail(rep.where + "/sets",
             "representation " + Quoted(rep.name) + " keeps its sets at its one representation " +
                 "instance, but products aggregate it " + std::to_string(aggregations[r]) +
                 " times (way \"occurrence\" keeps them at occurrences)");
      for (const Set& set : rep.sets)
        if (!set.at.empty())
          Fail(set.where + "/at", "\"at\" names an occurrence, and representation " +
                                      Quoted(rep.name) + " keeps its sets at its instance");
      if (rep.sets.size() > 1)
        Fail(rep.sets[1].where, "representation " + Quoted(rep.name) +
                                    " keeps its sets at its one representation instance, " +
                                    "which keeps one set (way \"occurrence\" keeps one per " +
                                    "occurrence)");
      continue;
    }
    std::vector<std::string> labels;
    for (const Occurrence& occurrence : ioScenario.occurrences)
      if (occurrence.isRepresentation && occurrence.target == r) labels.push_back(occurrence.label);
    if (labels.empty())
      Fail(rep.where + "/sets", "representation " + Quoted(rep.name) +
                                    " has no occurrence below the root product " +
                                    Quoted(ioScenario.rootName) + " to keep its sets");
    std::map<std::string, std::string> kept;  // label -> UUID of the set kept there
    for (Set& set : rep.sets) {
      const std::string where = set.at.empty() ? set.where : set.where + "/at";
      if (set.at.empty()) {
        set.at = labels.front();
      } else {
        bool known = false;
        std::string list;
        for (const std::string& label : labels) {
          known = known || label == set.at;
          list += (list.empty() ? "" : ", ") + Quoted(label);
        }
        if (!known)
          Fail(where, "no occurrence " + Quoted(set.at) + " of representation " + Quoted(rep.name) +
                          " (its occurrences: " + list + ")");
      }
      auto entry = kept.emplace(set.at, set.uuid);
      if (!entry.second)
        Fail(where, "occurrence " + Quoted(set.at) + " already keeps set " +
                        Quoted(entry.first->second) + ", and a place keeps one set");
    }
  }
}

void CheckChanges(const Scenario& iScenario) {
  std::map<std::string, bool> objects;  // UUID -> is a set
  for (const Representation& rep : iScenario.representations)
    for (const Set& set : rep.sets) {
      objects[set.uuid] = true;
      for (const auto& list : set.members)
        for (const Annotation& annotation : list) objects[annotation.uuid] = false;
    }
  for (const Change& change : iScenario.changes) {
    auto found = objects.find(change.uuid);
    if (found == objects.end())
      Fail(change.where, "no set or annotation with UUID " + Quoted(change.uuid));
    const bool onSet = change.kind == ChangeKind::Disable || change.kind == ChangeKind::Enable;
    if (onSet && !found->second)
      Fail(change.where, "UUID " + Quoted(change.uuid) + " is an annotation; only a set is " +
                             "enabled or disabled");
  }
}

void Check(Scenario& ioScenario) {
  ResolveNames(ioScenario);
  CheckProductTree(ioScenario);
  BuildOccurrenceTree(ioScenario);
  CheckUuids(ioScenario);
  PlaceSets(ioScenario);
  CheckChanges(ioScenario);
}

// Line and column (both from 1) of the character at a byte offset.
std::pair<std::size_t, std::size_t> LineAndColumn(const std::string& iText, std::size_t iOffset) {
  if (iOffset > iText.size()) iOffset = iText.size();
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < iOffset; ++i)
    if (iText[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return {line, iOffset - lineStart + 1};
}

// The length of the UTF-8 sequence at iText[iAt], or 0 when the bytes there are not one.
std::size_t Utf8Length(const std::string& iText, std::size_t iAt) {
  const unsigned char lead = static_cast<unsigned char>(iText[iAt]);
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  if (length == 0 || iAt + length > iText.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(iText[iAt + k]) & 0xC0) != 0x80) return 0;
  return length;
}

// Control characters and bytes that are not UTF-8 written as \xNN, so the message stays one
// readable line.
std::string Printable(const std::string& iText) {
  std::string text;
  for (std::size_t i = 0; i < iText.size();) {
    const unsigned char c = static_cast<unsigned char>(iText[i]);
    const std::size_t length = Utf8Length(iText, i);
    if (length == 0 || c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
      ++i;
      continue;
    }
    text.append(iText, i, length);
    i += length;
  }
  return text;
}

// The library's message without its own prefix and position.
std::string ParseDetail(const std::string& iWhat) {
  std::string detail = iWhat;
  const std::size_t column = iWhat.find("column ");
  const std::size_t colon = column != std::string::npos ? iWhat.find(": ", column) : column;
  const std::size_t bracket = iWhat.find("] ");
  if (colon != std::string::npos)
    detail = iWhat.substr(colon + 2);
  else if (bracket != std::string::npos)
    detail = iWhat.substr(bracket + 2);
  return Printable(detail);
}

std::string Stem(const std::string& iPath) {
  std::string name = iPath.substr(iPath.find_last_of('/') + 1);
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------
bool LoadScenarioText(const std::string& iText, const std::string& iSource, Scenario& oScenario,
                      std::string& oError) {
  Scenario scenario;
  scenario.source = iSource;
  Json document;
  try {
    document = Json::parse(iText);
  } catch (const Json::parse_error& error) {
    // The library counts bytes from 1 and points at the last one it read.
    const std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
    const auto place = LineAndColumn(iText, offset);
    oError = iSource + ":" + std::to_string(place.first) + ":" + std::to_string(place.second) +
             ": not JSON: " + ParseDetail(error.what());
    return false;
  } catch (const Json::exception& error) {
    oError = iSource + ": not JSON: " + ParseDetail(error.what());
    return false;
  }
  try {
    ReadDocument(document, Stem(iSource), scenario);
    Check(scenario);
  } catch (const Failure& failure) {
    oError =
        Printable(iSource + ": at " + (failure.where.empty() ? "the top level" : failure.where) +
                  ": " + failure.message);
    return false;
  } catch (const Json::exception& error) {
    oError = iSource + ": " + ParseDetail(error.what());
    return false;
  }
  oScenario = std::move(scenario);
  return true;
}

bool LoadScenarioFile(const std::string& iPath, Scenario& oScenario, std::string& oError) {
  std::ifstream file(iPath, std::ios::binary);
  if (!file) {
    oError = iPath + ": cannot read the file: " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    oError = iPath + ": cannot read the file: " + std::strerror(errno);
    return false;
  }
  return LoadScenarioText(text.str(), iPath, oScenario, oError);
}

bool LoadBuiltInScenario(Scenario& oScenario, std::string& oError) {
  return LoadScenarioText(BuiltInScenarioText(), "built-in", oScenario, oError);
}

// ---------------------------------------------------------------------------------------------
// Objects of a scenario
// ---------------------------------------------------------------------------------------------
char ListName(int iList) { return static_cast<char>('A' + iList); }

std::vector<ObjectId> AllObjects(const Scenario& iScenario) {
  std::vector<ObjectId> objects;
  for (std::size_t r = 0; r < iScenario.representations.size(); ++r) {
    const Representation& rep = iScenario.representations[r];
    for (std::size_t s = 0; s < rep.sets.size(); ++s) {
      objects.push_back({r, s, -1, 0});
      for (int list = 0; list < kMemberLists; ++list)
        for (std::size_t m = 0; m < rep.sets[s].members[list].size(); ++m)
          objects.push_back({r, s, list, m});
    }
  }
  return objects;
}

const Set& SetOf(const Scenario& iScenario, const ObjectId& iId) {
  return iScenario.representations[iId.rep].sets[iId.set];
}

const std::string& UuidOf(const Scenario& iScenario, const ObjectId& iId) {
  const Set& set = SetOf(iScenario, iId);
  return iId.IsSet() ? set.uuid : set.members[iId.list][iId.member].uuid;
}

const std::string& AliasOf(const Scenario& iScenario, const ObjectId& iId) {
  const Set& set = SetOf(iScenario, iId);
  return iId.IsSet() ? set.alias : set.members[iId.list][iId.member].alias;
}

std::size_t CountSets(const Scenario& iScenario) {
  std::size_t count = 0;
  for (const Representation& rep : iScenario.representations) count += rep.sets.size();
  return count;
}

std::size_t CountAnnotations(const Scenario& iScenario) {
  std::size_t count = 0;
  for (const Representation& rep : iScenario.representations)
    for (const Set& set : rep.sets)
      for (const auto& list : set.members) count += list.size();
  return count;
}

}  // namespace qovscene
