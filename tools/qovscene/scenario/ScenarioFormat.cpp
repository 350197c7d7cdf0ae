// The scenario file format, key by key.
#include "ScenarioFormat.h"

#include "ScenarioChecks.h"
#include "text/Text.h"

namespace qovscene {

// Turns the parsed JSON document into a Scenario, one reader per kind of object, with ReadDocument
// calling them from the top. Each reader wraps its value in an Object, which refuses unknown keys
// at once and then hands out values checked for their type. The path of each value is passed down
// along with it, so that a Failure can name the exact spot. References between objects stay plain
// text here; Check resolves them afterwards. A file without a play gets one built from its
// changes, so later code deals with steps alone.
std::string Token(const std::string& iKey) {
  std::string token;
  for (char c : iKey) {
    // These are the escapes of a JSON Pointer: "/" separates the parts of a path, and "~" starts
    // an escape, so neither can stand for itself. The key "a/b~c" becomes "a~1b~0c". Going
    // character by character keeps the "~" of a new escape from being escaped again.
    if (c == '~')
      token += "~0";
    else if (c == '/')
      token += "~1";
    else
      token += c;
  }
  return token;
}

namespace {

// Objects keep their keys in a tree: a growing object never moves (or copies) its values.
using Json = nlohmann::json;

std::string At(const std::string& iPath, const std::string& iKey) {
  return iPath + "/" + Token(iKey);
}
// Indices count from zero, as in JSON Pointer: the third product is "/products/2".
std::string At(const std::string& iPath, std::size_t iIndex) {
  return iPath + "/" + std::to_string(iIndex);
}

std::string TypeOf(const Json& iValue) { return iValue.type_name(); }

// An object whose keys are checked against the ones the format knows.
class Object {
 public:
  // Checking the keys on construction means that a misspelt optional key fails, instead of being
  // silently taken as absent.
  Object(const Json& iValue, std::string iPath, std::initializer_list<const char*> iKnown)
      : m_Value(iValue), m_Path(std::move(iPath)) {
    if (!iValue.is_object()) Fail(m_Path, "expected an object, found " + TypeOf(iValue));
    for (auto it = iValue.begin(); it != iValue.end(); ++it) {
      bool known = false;
      for (const char* key : iKnown) known = known || it.key() == key;
      if (known) continue;
      std::string list;
      // The message lists every key accepted at this spot, in the order the reader gives them.
      for (const char* key : iKnown) list += (list.empty() ? "" : ", ") + std::string(key);
      Fail(At(m_Path, it.key()), "unknown key " + Quoted(it.key()) + " (known here: " + list + ")");
    }
  }

  const std::string& Path() const { return m_Path; }
  std::string PathOf(const char* iKey) const { return At(m_Path, iKey); }
  // Null means that the key is absent. A key whose value is JSON null still gives a pointer, a
  // difference that Alias depends on.
  const Json* Find(const char* iKey) const {
    auto found = m_Value.find(iKey);
    return found != m_Value.end() ? &*found : nullptr;
  }
  const Json& Require(const char* iKey) const {
    const Json* value = Find(iKey);
    // The failure points at the object itself, since a missing key has no place of its own in the
    // file.
    if (value == nullptr) Fail(m_Path, "missing key " + Quoted(iKey));
    return *value;
  }

  std::string String(const char* iKey, bool iRequired, const std::string& iDefault = "") const {
    // The default stands in for an absent key only; a value of the wrong type, null included,
    // fails even when the key is optional.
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
    // The first word is the default, so an absent key gives index 0. Reordering a caller's words
    // changes both its default and what the returned index stands for.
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
  // Held by reference, so the JSON value must outlive this Object.
  const Json& m_Value;
  std::string m_Path;
};

// A text that names or identifies an object: the host cuts it at a NUL, and a control
// character has no place in a label, so both are refused.
std::string Identifier(const Object& iObject, const char* iKey, const char* iWhat,
                       bool iRequired = true) {
  std::string text = iObject.String(iKey, iRequired);
  // The text is empty when nothing hidden was found; otherwise it names the character for the
  // message. An empty identifier passes, so callers that need some text check for that themselves.
  const std::string hidden = FirstHiddenNamed(text);
  if (!hidden.empty()) Fail(iObject.PathOf(iKey), hidden + " in a " + iWhat);
  return text;
}

// A name that labels nodes and occurrences: not empty, and without the "/" that joins
// occurrence labels.
std::string Name(const Object& iObject, const char* iKey) {
  std::string name = Identifier(iObject, iKey, "name");
  if (name.empty()) Fail(iObject.PathOf(iKey), "empty name");
  // With "/" allowed, the child "b/c" of "a" and the child "c" of "a/b" would both be labelled
  // "a/b/c", and a set's "at" could not tell them apart.
  if (name.find('/') != std::string::npos)
    Fail(iObject.PathOf(iKey), "a name cannot hold \"/\", which joins occurrence labels");
  return name;
}

// The alias the host gives an object: absent (the default), null (none), or a text that is
// not empty. An alias is the host's text: control characters are kept, and escaped where the
// runner prints them.
AliasKind Alias(const Object& iObject, std::string& oAlias) {
  // Find is used rather than String because null is a valid answer here and String would refuse
  // it.
  const Json* value = iObject.Find("alias");
  if (value == nullptr) return AliasKind::Default;
  if (value->is_null()) return AliasKind::None;
  // oAlias is written only when the file gives a text; in the other two cases the caller's value
  // stays as it was.
  oAlias = iObject.String("alias", true);
  if (oAlias.empty()) Fail(iObject.PathOf("alias"), "empty alias (null gives none)");
  return AliasKind::Given;
}

void ReadNamed(const Object& iObject, Named& oNamed) {
  // The key must be there, but an empty UUID gets through; CheckUuids refuses it later for the
  // sets and annotations of the scenario.
  oNamed.uuid = Identifier(iObject, "uuid", "UUID");
  oNamed.aliasKind = Alias(iObject, oNamed.alias);
}

// A product's or representation's alias: the name by default.
void ReadNodeAlias(const Object& iObject, const std::string& iName, std::string& oAlias,
                   bool& oHasAlias) {
  const AliasKind kind = Alias(iObject, oAlias);
  // Null gives no alias at all and leaves oAlias untouched, so hasAlias has to be looked at before
  // the text is used.
  oHasAlias = kind != AliasKind::None;
  if (kind == AliasKind::Default) oAlias = iName;
}

// ---------------------------------------------------------------------------------------------
// The objects of the file, one reader each
// ---------------------------------------------------------------------------------------------
Child ReadChild(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"name", "of"});
  Child child;
  // The child's own name becomes part of occurrence labels, so it follows the stricter rules of
  // Name. "of" is only looked up: a text that matches nothing fails in ResolveNames.
  child.name = Name(object, "name");
  child.of = Identifier(object, "of", "name");
  child.where = iPath;
  return child;
}

Product ReadProduct(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"name", "alias", "way", "instances", "representations"});
  Product product;
  product.name = Name(object, "name");
  ReadNodeAlias(object, product.name, product.alias, product.hasAlias);
  product.way = object.Choice("way", {"reference", "occurrence"}) == 0 ? ProductWay::Reference
                                                                       : ProductWay::Occurrence;
  // The path is kept because the later checks run without the JSON and need it for their messages.
  product.where = iPath;
  // An absent list is the same as an empty one: the product then has no instances.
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
  ReadNamed(object, annotation);
  annotation.shown = object.Bool("shown", true);
  return annotation;
}

Set ReadSet(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath,
                      {"uuid", "alias", "enable", "visu", "shown", "at", "owner", "members"});
  Set set;
  ReadNamed(object, set);
  set.enable = object.Bool("enable", true);
  set.visu = object.Bool("visu", true);
  set.shown = object.Bool("shown", true);
  set.at = Identifier(object, "at", "label", false);
  // An empty "at" is how PlaceSets knows that the file gave none, so an empty text written out in
  // the file has to be refused here.
  if (object.Find("at") != nullptr && set.at.empty()) Fail(object.PathOf("at"), "empty label");
  set.owner =
      object.Choice("owner", {"representation", "site"}) == 0 ? Owner::Representation : Owner::Site;
  if (const Json* members = object.Find("members")) {
    // The member lists sit in an object of their own, so that an unknown list letter is refused
    // like any unknown key.
    const Object lists(*members, object.PathOf("members"), {"A", "B", "C", "D"});
    for (int list = 0; list < kMemberLists; ++list) {
      // The one-letter key comes from ListName, so its letters have to match the keys accepted
      // above and the order of set.members.
      const std::string key(1, ListName(list));
      const Json* entries = lists.Array(key.c_str());
      if (entries == nullptr) continue;
      set.members[list].reserve(entries->size());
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
  // Unlike a product's name, this one may hold "/": occurrence labels are joined from the names of
  // children, and a representation's own name never enters them.
  rep.name = Identifier(object, "name", "name");
  if (rep.name.empty()) Fail(object.PathOf("name"), "empty name");
  ReadNodeAlias(object, rep.name, rep.alias, rep.hasAlias);
  rep.way =
      object.Choice("way", {"instance", "occurrence"}) == 0 ? SetWay::Instance : SetWay::Occurrence;
  rep.where = iPath;
  if (const Json* sets = object.Array("sets"))
    for (std::size_t i = 0; i < sets->size(); ++i)
      rep.sets.push_back(ReadSet((*sets)[i], At(object.PathOf("sets"), i)));
  return rep;
}

// A change of a file without a play: the play step of that kind.
PlayStep ReadChange(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"hide", "show", "disable", "enable"});
  // Both an empty object and one with two keys fail here. As the Object has already refused
  // unknown keys, the single key left is one of the four.
  if (iValue.size() != 1)
    Fail(iPath, "a change has exactly one key (hide, show, disable or enable), found " +
                    std::to_string(iValue.size()));
  const std::string key = iValue.begin().key();
  PlayStep step;
  // Enable needs no test of its own: it is the only key that can remain.
  step.kind = key == "hide"      ? StepKind::Hide
              : key == "show"    ? StepKind::Show
              : key == "disable" ? StepKind::Disable
                                 : StepKind::Enable;
  step.where = object.PathOf(key.c_str());
  step.uuid = Identifier(object, key.c_str(), "UUID");
  return step;
}

PlayStep SceneStep(StepKind iKind, const char* iScene) {
  PlayStep step;
  step.kind = iKind;
  step.name = iScene;
  return step;
}

// The play the changes of a file without one stand for. Its own steps have no place in the
// file (an empty path); the changes keep theirs.
void ChangesPlay(std::vector<PlayStep> iChanges, std::vector<PlayStep>& oPlay) {
  // The four extra places are for the two captures, the apply and the display. Two changes give
  // six steps: capture A, the two changes, capture B, apply A, display B.
  oPlay.reserve(iChanges.size() + 4);
  oPlay.push_back(SceneStep(StepKind::Capture, "A"));
  // The changes sit between the captures, so A holds the state before them and B the state after.
  for (PlayStep& change : iChanges) oPlay.push_back(std::move(change));
  oPlay.push_back(SceneStep(StepKind::Capture, "B"));
  oPlay.push_back(SceneStep(StepKind::Apply, "A"));
  // This matches what ReadApplyList makes of the list ["A", "B"]: the apply is tied to the display
  // that follows it.
  oPlay.back().displayWithNext = true;
  oPlay.push_back(SceneStep(StepKind::Display, "B"));
}

// The scenes of {"apply": [NAME, ...]}: the first one applied, then the display under each in
// turn, object by object; one step each.
void ReadApplyList(const Json& iList, const std::string& iWhere, std::vector<PlayStep>& ioPlay) {
  if (iList.empty()) Fail(iWhere, "an apply lists one scene at least");
  for (std::size_t i = 0; i < iList.size(); ++i) {
    PlayStep step;
    // ["A", "B", "C"] gives an apply of A, then displays of B and C.
    step.kind = i == 0 ? StepKind::Apply : StepKind::Display;
    step.where = At(iWhere, i);
    // The elements of an array have no key, so Identifier cannot read them, and its checks are
    // made here by hand.
    if (!iList[i].is_string()) Fail(step.where, "expected a scene name, found " + TypeOf(iList[i]));
    step.name = iList[i].get<std::string>();
    const std::string hidden = FirstHiddenNamed(step.name);
    if (!hidden.empty()) Fail(step.where, hidden + " in a scene name");
    if (step.name.empty()) Fail(step.where, "empty scene name");
    // Set on every step but the last, which has no following scene in the list to be joined with.
    step.displayWithNext = i + 1 < iList.size();
    ioPlay.push_back(std::move(step));
  }
}

// A play step: one key, its kind. Edits name their objects by UUID and their places by name;
// the checks resolve them once the product tree is known. An apply that lists scenes gives a
// step for each.
void ReadPlayStep(const Json& iValue, const std::string& iPath, std::vector<PlayStep>& ioPlay) {
  const Object object(
      iValue, iPath,
      {"enumerate", "capture", "apply", "display", "hide", "show", "show-only", "enable", "disable",
       "add-annotation", "add-set", "add-instance", "remove", "remove-instance"});
  if (iValue.size() != 1)
    Fail(iPath, "a step has exactly one key, its kind, found " + std::to_string(iValue.size()));
  const std::string key = iValue.begin().key();
  PlayStep step;
  // The kind is found by comparing the key with StepKey of each kind. This needs RemoveInstance to
  // stay the last enumerator, and the keys accepted above to agree with StepKey; a key that
  // matched nothing would leave the kind at its default.
  for (int kind = 0; kind <= static_cast<int>(StepKind::RemoveInstance); ++kind)
    if (key == StepKey(static_cast<StepKind>(kind))) step.kind = static_cast<StepKind>(kind);
  step.where = object.PathOf(key.c_str());
  const Json& value = iValue.begin().value();
  switch (step.kind) {
    case StepKind::Enumerate:
      // The step takes no argument, so true is its only accepted value; false would be a step that
      // asks for nothing.
      if (!value.is_boolean() || !value.get<bool>())
        Fail(step.where, "expected true, found " + (value.is_boolean() ? "false" : TypeOf(value)));
      break;
    case StepKind::Apply:
      // The list adds its own steps to ioPlay, so this returns before the push_back at the end,
      // which would add one more. A single scene name goes on to the shared case below.
      if (value.is_array()) return ReadApplyList(value, step.where, ioPlay);
      [[fallthrough]];
    case StepKind::Capture:
    case StepKind::Display:
      step.name = Identifier(object, key.c_str(), "scene name");
      if (step.name.empty()) Fail(step.where, "empty scene name");
      break;
    case StepKind::Hide:
    case StepKind::Show:
    case StepKind::Enable:
    case StepKind::Disable:
    case StepKind::Remove:
      // Only the text is checked here, not whether any object has this UUID.
      step.uuid = Identifier(object, key.c_str(), "UUID");
      break;
    case StepKind::ShowOnly: {
      // The array is required, so the pointer is never null. An empty list is accepted and leaves
      // uuids empty.
      const Json& list = *object.Array(key.c_str(), true);
      step.uuids.reserve(list.size());
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = At(step.where, i);
        if (!list[i].is_string()) Fail(where, "expected a UUID, found " + TypeOf(list[i]));
        const std::string& uuid = list[i].get_ref<const std::string&>();
        const std::string hidden = FirstHiddenNamed(uuid);
        if (!hidden.empty()) Fail(where, hidden + " in a UUID");
        step.uuids.push_back(uuid);
      }
      break;
    }
    case StepKind::AddAnnotation: {
      const Object edit(value, step.where, {"set", "list", "uuid", "alias", "shown"});
      step.set = Identifier(edit, "set", "UUID");
      // Choice would quietly take an absent key as "A", so the key is required first.
      edit.Require("list");
      // The index runs from 0 for "A" to 3 for "D".
      step.list = edit.Choice("list", {"A", "B", "C", "D"});
      // ReadAnnotation refuses keys it does not know, so it gets a copy without the two that
      // belong to the step. Its failures still carry the step's path.
      Json annotation = value;
      annotation.erase("set");
      annotation.erase("list");
      const Annotation read = ReadAnnotation(annotation, step.where);
      step.uuid = read.uuid;
      step.annotationRead = read;
      break;
    }
    case StepKind::AddSet: {
      const Object edit(
          value, step.where,
          {"representation", "uuid", "alias", "enable", "visu", "shown", "at", "owner", "members"});
      step.representation = Identifier(edit, "representation", "name");
      // As for an annotation, the step's own key is taken off a copy so that ReadSet accepts the
      // rest.
      Json set = value;
      set.erase("representation");
      step.setRead = ReadSet(set, step.where);
      step.uuid = step.setRead.uuid;
      break;
    }
    case StepKind::AddInstance: {
      const Object edit(value, step.where, {"product", "name", "of"});
      step.product = Identifier(edit, "product", "name");
      // The new child's name will be part of labels, so it follows the rules of Name, as in
      // ReadChild.
      step.name = Name(edit, "name");
      step.of = Identifier(edit, "of", "name");
      break;
    }
    case StepKind::RemoveInstance: {
      const Object edit(value, step.where, {"product", "name"});
      step.product = Identifier(edit, "product", "name");
      // This name only has to match an existing child, so the looser check is enough.
      step.name = Identifier(edit, "name", "name");
      break;
    }
  }
  ioPlay.push_back(std::move(step));
}

}  // namespace

void ReadDocument(const Json& iDocument, const std::string& iDefaultName, Scenario& oScenario) {
  const Object top(
      iDocument, "",
      {"name", "description", "root", "products", "representations", "changes", "play"});
  // The caller's default is used only when the key is absent; an empty name in the file stays
  // empty.
  oScenario.name = top.String("name", false, iDefaultName);
  // The result is dropped: the call is there to refuse a description that is not a string.
  top.String("description", false);
  oScenario.rootName = Identifier(top, "root", "name");
  const Json& products = *top.Array("products", true);
  // The readers' results are appended, so oScenario is expected to come in empty.
  for (std::size_t i = 0; i < products.size(); ++i)
    oScenario.products.push_back(ReadProduct(products[i], At(top.PathOf("products"), i)));
  if (const Json* reps = top.Array("representations"))
    for (std::size_t i = 0; i < reps->size(); ++i)
      oScenario.representations.push_back(
          ReadRepresentation((*reps)[i], At(top.PathOf("representations"), i)));
  std::vector<PlayStep> changes;
  if (const Json* list = top.Array("changes")) {
    changes.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i)
      changes.push_back(ReadChange((*list)[i], At(top.PathOf("changes"), i)));
  }
  const Json* play = top.Array("play");
  // Without a play the changes stand in for it. With neither key the list of changes is empty, and
  // the play still has its four own steps.
  if (play == nullptr) {
    oScenario.reportsDue = false;
    return ChangesPlay(std::move(changes), oScenario.play);
  }
  // The mere presence of the key is refused, even with an empty array. The changes were read
  // before this, so a malformed one is reported first.
  if (top.Find("changes") != nullptr)
    Fail(top.PathOf("changes"),
         "a file with a \"play\" gives its changes as steps of the play, not as \"changes\"");
  // A lower bound only, as an apply that lists several scenes adds a step for each.
  oScenario.play.reserve(play->size());
  for (std::size_t i = 0; i < play->size(); ++i)
    ReadPlayStep((*play)[i], At(top.PathOf("play"), i), oScenario.play);
}

}  // namespace qovscene
