// Reading a scenario from JSON and checking it as a whole.
//
// The JSON library's exceptions stay in this file: parsing errors are caught where the text is
// parsed, and every other problem is raised as a Failure that carries the JSON path of the
// offending value, caught at the entry points. Values are tested for their type before they
// are read, so no conversion can throw.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "Scenario.h"
#include "ScenarioChecks.h"
#include "Text.h"

namespace qovscene {

namespace {

// Objects keep their keys in a tree: a growing object never moves (or copies) its values.
using Json = nlohmann::json;

// JSON nesting beyond this is not a scenario (one needs seven levels).
constexpr std::size_t kMaxNesting = 32;

// A JSON pointer token: "~" and "/" escaped.
std::string Token(const std::string& iKey) {
  // One pass over the original characters, so the "~" of an escape just written is not escaped
  // again: "a/b~c" becomes "a~1b~0c".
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

// Only the new key is escaped; iPath is already a path and keeps its separators.
std::string At(const std::string& iPath, const std::string& iKey) {
  return iPath + "/" + Token(iKey);
}
// The path of an array's element: index 2 under "/products" gives "/products/2".
std::string At(const std::string& iPath, std::size_t iIndex) {
  return iPath + "/" + std::to_string(iIndex);
}

// The library's word for the value's JSON type, used in the "expected ..., found ..." messages.
std::string TypeOf(const Json& iValue) { return iValue.type_name(); }

// An object whose keys are checked against the ones the format knows.
class Object {
 public:
  // Keeps a reference to the value, not a copy, so the JSON must outlive this object. Checking the
  // keys here means that a reader only has to list the keys it knows to have a misspelt one
  // refused instead of ignored.
  Object(const Json& iValue, std::string iPath, std::initializer_list<const char*> iKnown)
      : m_Value(iValue), m_Path(std::move(iPath)) {
    // The message uses m_Path because iPath has been moved from by now.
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
  // Null means that the key is absent. A key whose value is a JSON null gives a pointer to that
  // null value, a difference that Alias relies on.
  const Json* Find(const char* iKey) const {
    auto found = m_Value.find(iKey);
    return found != m_Value.end() ? &*found : nullptr;
  }
  const Json& Require(const char* iKey) const {
    const Json* value = Find(iKey);
    // The path is that of the object, since the missing key has no place of its own in the file.
    if (value == nullptr) Fail(m_Path, "missing key " + Quoted(iKey));
    return *value;
  }

  // The default stands in only for an absent key of an optional text. A null or a number under the
  // key is refused, not replaced by the default.
  std::string String(const char* iKey, bool iRequired, const std::string& iDefault = "") const {
    const Json* value = iRequired ? &Require(iKey) : Find(iKey);
    if (value == nullptr) return iDefault;
    if (!value->is_string()) Fail(PathOf(iKey), "expected a string, found " + TypeOf(*value));
    // The type was tested just above, so get_ref cannot throw; the text is copied out on return
    // and does not depend on the document.
    return value->get_ref<const std::string&>();
  }
  // Takes only JSON's true and false: 0, 1 or "true" in quotes are refused.
  bool Bool(const char* iKey, bool iDefault) const {
    const Json* value = Find(iKey);
    if (value == nullptr) return iDefault;
    if (!value->is_boolean()) Fail(PathOf(iKey), "expected true or false, found " + TypeOf(*value));
    return value->get<bool>();
  }
  // The array under the key, or null when the key is absent.
  const Json* Array(const char* iKey, bool iRequired = false) const {
    // An empty array is returned as such; only an absent key gives null, which the callers treat
    // as an empty list.
    const Json* value = iRequired ? &Require(iKey) : Find(iKey);
    if (value == nullptr) return nullptr;
    if (!value->is_array()) Fail(PathOf(iKey), "expected an array, found " + TypeOf(*value));
    return value;
  }
  // One of a few words.
  int Choice(const char* iKey, std::initializer_list<const char*> iWords) const {
    // The first word is also the default for an absent key. The result is the word's position in
    // iWords, so callers depend on the order they write: "occurrence" in {"reference",
    // "occurrence"} gives 1.
    const std::string word = String(iKey, false, *iWords.begin());
    int index = 0;
    std::string list;
    for (const char* candidate : iWords) {
      if (word == candidate) return index;
      list += (list.empty() ? "" : " or ") + Quoted(candidate);
      ++index;
    }
    // Fail does not return, so no return statement is needed after it.
    Fail(PathOf(iKey), "expected " + list + ", found " + Quoted(word));
  }

 private:
  const Json& m_Value;
  std::string m_Path;
};

// A text that names or identifies an object: the host cuts it at a NUL, and a control
// character has no place in a label, so both are refused.
std::string Identifier(const Object& iObject, const char* iKey, const char* iWhat,
                       bool iRequired = true) {
  // An optional key that is absent gives an empty text. An empty text in the file passes too:
  // refusing it is left to the callers, or to the later checks, as with an empty UUID.
  std::string text = iObject.String(iKey, iRequired);
  const std::string control = FirstControl(text);
  if (!control.empty())
    Fail(iObject.PathOf(iKey), "a control character (" + control + ") in a " + iWhat);
  return text;
}

// A name that labels nodes and occurrences: not empty, and without the "/" that joins
// occurrence labels.
std::string Name(const Object& iObject, const char* iKey) {
  // Refusing "/" keeps labels unambiguous: an instance "a/b" below the root would otherwise have
  // the same label as an instance "b" below an instance "a".
  std::string name = Identifier(iObject, iKey, "name");
  if (name.empty()) Fail(iObject.PathOf(iKey), "empty name");
  if (name.find('/') != std::string::npos)
    Fail(iObject.PathOf(iKey), "a name cannot hold \"/\", which joins occurrence labels");
  return name;
}

// The alias the host gives an object: absent (the default), null (none), or a text that is
// not empty. An alias is the host's text: control characters are kept, and escaped where the
// runner prints them.
AliasKind Alias(const Object& iObject, std::string& oAlias) {
  const Json* value = iObject.Find("alias");
  if (value == nullptr) return AliasKind::Default;
  // Null has to be tested before the text is read, as String would refuse it as a wrong type.
  // oAlias is written only when the file gives a text.
  if (value->is_null()) return AliasKind::None;
  oAlias = iObject.String("alias", true);
  if (oAlias.empty()) Fail(iObject.PathOf("alias"), "empty alias (null gives none)");
  return AliasKind::Given;
}

// The default alias is not copied into alias: Named::Alias returns the UUID for it. With none,
// alias stays empty.
void ReadNamed(const Object& iObject, Named& oNamed) {
  oNamed.uuid = Identifier(iObject, "uuid", "UUID");
  oNamed.aliasKind = Alias(iObject, oNamed.alias);
}

// A product's or representation's alias: the name by default.
void ReadNodeAlias(const Object& iObject, const std::string& iName, std::string& oAlias,
                   bool& oHasAlias) {
  // Unlike an annotation object, a product or representation stores its default alias as text,
  // because it has no AliasKind to tell the cases apart later. With an alias of null, oAlias keeps
  // the empty text the caller passed.
  const AliasKind kind = Alias(iObject, oAlias);
  oHasAlias = kind != AliasKind::None;
  if (kind == AliasKind::Default) oAlias = iName;
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------
Child ReadChild(const Json& iValue, const std::string& iPath) {
  // Serves both kinds of child. Only the text of "of" is kept: it may name a product or
  // representation that comes later in the file, so target stays 0 until the names are resolved.
  const Object object(iValue, iPath, {"name", "of"});
  Child child;
  child.name = Name(object, "name");
  child.of = Identifier(object, "of", "name");
  // Kept because the checks that run once the document is freed still report the child's place.
  child.where = iPath;
  return child;
}

// Reads the product's own values and its children's names, but follows no name: unknown targets,
// repeated child names and cycles are found by the checks of the whole.
Product ReadProduct(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"name", "alias", "way", "instances", "representations"});
  Product product;
  product.name = Name(object, "name");
  ReadNodeAlias(object, product.name, product.alias, product.hasAlias);
  // Position 0 is "reference", the first word, so a product without "way" is navigated by
  // reference.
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

// Also reads the annotation of an add-annotation step, which passes a copy of its value without
// the step's own keys.
Annotation ReadAnnotation(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath, {"uuid", "alias", "shown"});
  Annotation annotation;
  ReadNamed(object, annotation);
  annotation.shown = object.Bool("shown", true);
  return annotation;
}

// Leaves site at 0 and, when the file gives no "at", the label empty; PlaceSets settles both for a
// representation that keeps its sets at occurrences.
Set ReadSet(const Json& iValue, const std::string& iPath) {
  const Object object(iValue, iPath,
                      {"uuid", "alias", "enable", "visu", "shown", "at", "owner", "members"});
  Set set;
  ReadNamed(object, set);
  set.enable = object.Bool("enable", true);
  set.visu = object.Bool("visu", true);
  set.shown = object.Bool("shown", true);
  set.at = Identifier(object, "at", "label", false);
  // An absent "at" and an empty one both read as an empty text, so the key's presence has to be
  // looked up. An absent one is later taken as the first occurrence, and an empty one must not be
  // mistaken for it.
  if (object.Find("at") != nullptr && set.at.empty()) Fail(object.PathOf("at"), "empty label");
  set.owner =
      object.Choice("owner", {"representation", "site"}) == 0 ? Owner::Representation : Owner::Site;
  if (const Json* members = object.Find("members")) {
    // The members are an object of lists, so an unknown list name such as "E" is refused like any
    // unknown key.
    const Object lists(*members, object.PathOf("members"), {"A", "B", "C", "D"});
    for (int list = 0; list < kMemberLists; ++list) {
      // List 0 is key "A" and list 3 is key "D", so the keys named above must stay in step with
      // kMemberLists and ListName.
      const std::string key(1, ListName(list));
      const Json* entries = lists.Array(key.c_str());
      if (entries == nullptr) continue;
      // The number of entries is known, so the list is allocated once; a list can be very long.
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
  // Read with Identifier and not Name, so "/" is allowed here: labels are built from the root
  // product's name and the names of instances, not from a representation's own name.
  rep.name = Identifier(object, "name", "name");
  if (rep.name.empty()) Fail(object.PathOf("name"), "empty name");
  ReadNodeAlias(object, rep.name, rep.alias, rep.hasAlias);
  // A representation without "way" keeps its sets at its one representation instance.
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
  // The keys are already known to be among the four, so this refuses an empty object (found 0) and
  // two actions in one change (found 2 or more).
  if (iValue.size() != 1)
    Fail(iPath, "a change has exactly one key (hide, show, disable or enable), found " +
                    std::to_string(iValue.size()));
  const std::string key = iValue.begin().key();
  Change change;
  // The last branch needs no test: the object has exactly one key, and the constructor above
  // accepts only these four.
  change.kind = key == "hide"      ? ChangeKind::Hide
                : key == "show"    ? ChangeKind::Show
                : key == "disable" ? ChangeKind::Disable
                                   : ChangeKind::Enable;
  change.uuid = Identifier(object, key.c_str(), "UUID");
  return change;
}

// A play step: one key, its kind. Edits name their objects by UUID and their places by name;
// the checks resolve them once the product tree is known.
PlayStep ReadPlayStep(const Json& iValue, const std::string& iPath) {
  // These words must match the ones StepKey gives. A key accepted here but missing there would
  // leave the step's kind at its initial value, Enumerate.
  const Object object(
      iValue, iPath,
      {"enumerate", "capture", "apply", "display", "hide", "show", "enable", "disable",
       "add-annotation", "add-set", "add-instance", "remove", "remove-instance"});
  if (iValue.size() != 1)
    Fail(iPath, "a step has exactly one key, its kind, found " + std::to_string(iValue.size()));
  const std::string key = iValue.begin().key();
  PlayStep step;
  // Finds the kind by comparing the key with each kind's own. The loop ends at RemoveInstance, so
  // that must remain the last enumerator, and a new kind belongs before it with its key in
  // StepKey.
  for (int kind = 0; kind <= static_cast<int>(StepKind::RemoveInstance); ++kind)
    if (key == StepKey(static_cast<StepKind>(kind))) step.kind = static_cast<StepKind>(kind);
  // The path goes down to the key, so messages of the later checks point at the step's value, for
  // example "/play/3/hide".
  step.where = object.PathOf(key.c_str());
  const Json& value = iValue.begin().value();
  switch (step.kind) {
    case StepKind::Enumerate:
      // The key alone carries the meaning; false is refused rather than read as a step that does
      // nothing.
      if (!value.is_boolean() || !value.get<bool>())
        Fail(step.where, "expected true, found " + (value.is_boolean() ? "false" : TypeOf(value)));
      break;
    case StepKind::Capture:
    case StepKind::Apply:
    case StepKind::Display:
      step.name = Identifier(object, key.c_str(), "scene name");
      // Identifier lets an empty text through, and a scene needs a name for later steps to refer
      // to.
      if (step.name.empty()) Fail(step.where, "empty scene name");
      break;
    case StepKind::Hide:
    case StepKind::Show:
    case StepKind::Enable:
    case StepKind::Disable:
    case StepKind::Remove:
      step.uuid = Identifier(object, key.c_str(), "UUID");
      break;
    case StepKind::AddAnnotation: {
      // Checks the whole set of keys first, the step's own and the annotation's, so a message
      // about an unknown key lists all that are allowed here.
      const Object edit(value, step.where, {"set", "list", "uuid", "alias", "shown"});
      step.set = Identifier(edit, "set", "UUID");
      // Choice would take an absent "list" as "A". Requiring the key first makes the author of the
      // play say which list is meant.
      edit.Require("list");
      step.list = edit.Choice("list", {"A", "B", "C", "D"});
      // Works on a copy without the step's own two keys, because ReadAnnotation refuses keys it
      // does not know. The path passed on is still the step's, so messages fit the file.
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
      // The same device as for an annotation: "representation" is taken out of a copy, and the
      // rest, members included, is read as an ordinary set.
      Json set = value;
      set.erase("representation");
      step.setRead = ReadSet(set, step.where);
      // The UUID is also kept on the step itself, where the other kinds of step that name an
      // object have theirs.
      step.uuid = step.setRead.uuid;
      break;
    }
    case StepKind::AddInstance: {
      const Object edit(value, step.where, {"product", "name", "of"});
      step.product = Identifier(edit, "product", "name");
      // A new instance's name becomes part of occurrence labels, so it has to pass the full rules
      // for names, unlike the name of an instance to remove.
      step.name = Name(edit, "name");
      step.of = Identifier(edit, "of", "name");
      break;
    }
    case StepKind::RemoveInstance: {
      const Object edit(value, step.where, {"product", "name"});
      step.product = Identifier(edit, "product", "name");
      step.name = Identifier(edit, "name", "name");
      break;
    }
  }
  // The result holds names only; scene, object, parent, target and the occurrence lists are left
  // at their initial values for the checks to fill.
  return step;
}

// Fills the scenario in the order of the keys below, not in the file's order, and stops at the
// first Failure, which can leave it half filled. The caller discards it in that case.
void ReadDocument(const Json& iDocument, const std::string& iDefaultName, Scenario& oScenario) {
  const Object top(
      iDocument, "",
      {"name", "description", "root", "products", "representations", "changes", "play"});
  oScenario.name = top.String("name", false, iDefaultName);
  // The description is not kept. It is read only so that a value that is not a string is refused.
  top.String("description", false);
  oScenario.rootName = Identifier(top, "root", "name");
  // "products" must be present but may be empty; the lookup of the root product then fails in the
  // checks.
  const Json& products = *top.Array("products", true);
  for (std::size_t i = 0; i < products.size(); ++i)
    oScenario.products.push_back(ReadProduct(products[i], At(top.PathOf("products"), i)));
  if (const Json* reps = top.Array("representations"))
    for (std::size_t i = 0; i < reps->size(); ++i)
      oScenario.representations.push_back(
          ReadRepresentation((*reps)[i], At(top.PathOf("representations"), i)));
  if (const Json* changes = top.Array("changes")) {
    oScenario.changes.reserve(changes->size());
    for (std::size_t i = 0; i < changes->size(); ++i)
      oScenario.changes.push_back(ReadChange((*changes)[i], At(top.PathOf("changes"), i)));
  }
  if (const Json* play = top.Array("play")) {
    // The presence of the key counts, not its content: even an empty "changes" is refused beside a
    // "play".
    if (top.Find("changes") != nullptr)
      Fail(top.PathOf("changes"),
           "a file with a \"play\" gives its changes as steps of the play, not as \"changes\"");
    // Set by the key alone, so a play with no steps is still a play.
    oScenario.hasPlay = true;
    oScenario.play.reserve(play->size());
    for (std::size_t i = 0; i < play->size(); ++i)
      oScenario.play.push_back(ReadPlayStep((*play)[i], At(top.PathOf("play"), i)));
  }
}

// ---------------------------------------------------------------------------------------------
// Checks of the whole
// ---------------------------------------------------------------------------------------------
void ResolveNames(Scenario& ioScenario) {
  std::map<std::string, std::size_t> products;
  std::map<std::string, std::size_t> reps;
  for (std::size_t i = 0; i < ioScenario.products.size(); ++i) {
    const Product& product = ioScenario.products[i];
    // The second element of emplace's result is false when the name was taken. The failure names
    // the later product, as products are visited in file order.
    if (!products.emplace(product.name, i).second)
      Fail(product.where + "/name", "a second product named " + Quoted(product.name));
  }
  for (std::size_t i = 0; i < ioScenario.representations.size(); ++i) {
    const Representation& rep = ioScenario.representations[i];
    if (!reps.emplace(rep.name, i).second)
      Fail(rep.where + "/name", "a second representation named " + Quoted(rep.name));
  }

  auto found = products.find(ioScenario.rootName);
  // Product names are not empty, so an empty "root" ends here as well.
  if (found == products.end()) Fail("/root", "no product named " + Quoted(ioScenario.rootName));
  ioScenario.root = found->second;

  for (Product& product : ioScenario.products) {
    // Started afresh for each product, so the same child name may be used in different products,
    // and filled from both of its lists, so it may not be used twice in one.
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

// A depth-first walk of the instance graph, without recursion. A cycle, of any length, stops
// it at the instance that closes it; once the graph is known to be a tree, the depth below the
// root is checked.
void CheckProductTree(const Scenario& iScenario) {
  // Three states are needed, not two: a product met again on the path is a cycle, while one met
  // again after it is done is only a shared product.
  enum Mark { kNew, kOnPath, kDone };
  const std::size_t count = iScenario.products.size();
  std::vector<Mark> marks(count, kNew);
  std::vector<std::size_t> height(count, 1);  // levels from a product down to its deepest leaf
  // Stands for one level of the walk: the product, and the position of the instance to follow next
  // when the walk comes back to it.
  struct Step {
    std::size_t product;
    std::size_t next;
  };
  for (std::size_t start = 0; start < count; ++start) {
    // Already reached from an earlier start, so its subtree is checked and its height known.
    if (marks[start] != kNew) continue;
    std::vector<Step> path{{start, 0}};
    marks[start] = kOnPath;
    while (!path.empty()) {
      Step& step = path.back();
      const Product& product = iScenario.products[step.product];
      // Also true at once for a product without instances, which keeps its initial height of 1.
      if (step.next == product.instances.size()) {
        marks[step.product] = kDone;
        const std::size_t done = step.product;
        path.pop_back();
        if (!path.empty())
          height[path.back().product] = std::max(height[path.back().product], height[done] + 1);
        continue;
      }
      // step.next is advanced before anything is pushed, so the walk resumes at the following
      // instance when this one is done. After the push at the end of the loop, step may no longer
      // refer to a live element and is not used.
      const Child& instance = product.instances[step.next++];
      if (marks[instance.target] == kOnPath) {
        std::vector<std::string> cycle;
        bool inCycle = false;
        // The path may lead into the cycle from outside it, so names are collected only from the
        // repeated product on. With a path A, B, C and an instance in C of B, the text is "B -> C
        // -> B".
        for (const Step& on : path) {
          inCycle = inCycle || on.product == instance.target;
          if (inCycle) cycle.push_back(iScenario.products[on.product].name);
        }
        cycle.push_back(iScenario.products[instance.target].name);
        // The first product is listed again at the end, so the number of products is one less: 2
        // for "B -> C -> B", 1 for a product that holds itself.
        const std::size_t length = cycle.size() - 1;
        Fail(instance.where + "/of",
             "cycle in the product tree: " + JoinExcerpt(cycle, " -> ") +
                 (length > 4 ? " (" + std::to_string(length) + " products)" : std::string()));
      }
      if (marks[instance.target] == kDone) {
        // The height is already final, so the subtree is not walked again. This keeps the work
        // proportional to the instances in the file, however often products are shared.
        height[step.product] = std::max(height[step.product], height[instance.target] + 1);
        continue;
      }
      marks[instance.target] = kOnPath;
      path.push_back({instance.target, 0});
    }
  }
  // Follow the deepest instances from the root to the one that goes past the limit.
  std::size_t product = iScenario.root;
  // Only the root's depth counts: a deeper chain of products that the root does not reach passes.
  // A height of 65, the product and 64 levels below it, is the most allowed.
  if (height[product] - 1 <= kMaxDepth) return;
  for (std::size_t level = 1;; ++level) {
    for (const Child& instance : iScenario.products[product].instances) {
      // Some instance is exactly one level lower, because the height was taken from it. Following
      // that one leads down the deepest chain.
      if (height[instance.target] + 1 != height[product]) continue;
      if (level > kMaxDepth)
        Fail(instance.where + "/of", "the product tree below " + Quoted(iScenario.rootName) +
                                         " is more than " + std::to_string(kMaxDepth) +
                                         " levels deep");
      product = instance.target;
      break;
    }
  }
}

// The occurrences below a product's, counted until they pass the limit.
std::size_t CountOccurrences(const Scenario& iScenario, std::size_t iProduct,
                             std::vector<std::size_t>& ioMemo) {
  // The memo makes a shared product cost one count however many places use it. Without it,
  // products that each hold the next one twice would double the work at each level.
  if (ioMemo[iProduct] != 0) return ioMemo[iProduct];
  const Product& product = iScenario.products[iProduct];
  std::size_t count = product.representations.size();
  for (const Child& instance : product.instances) {
    // One for the instance's own occurrence, plus all below it. Two representation instances and
    // one instance of a product with three give 2 + 1 + 3 = 6. The recursion ends because cycles
    // have been refused before.
    count += 1 + CountOccurrences(iScenario, instance.target, ioMemo);
    if (count > kMaxOccurrences) break;
  }
  // Holds a partial sum when the loop broke off, but one already above the limit, which is all the
  // caller compares.
  ioMemo[iProduct] = count;
  return count;
}

void AddOccurrences(Scenario& ioScenario, std::size_t iOccurrence) {
  // Copied because the list grows below, which can move the occurrence while its label is still
  // needed.
  const Occurrence parent = ioScenario.occurrences[iOccurrence];
  if (parent.isRepresentation) return;
  const Product& product = ioScenario.products[parent.target];
  for (const Child& rep : product.representations) {
    // The child's index is the list's size before the push, so it must be recorded first. The
    // parent is reached by index again each time, as a reference would not survive the growth.
    ioScenario.occurrences[iOccurrence].children.push_back(ioScenario.occurrences.size());
    ioScenario.occurrences.push_back({parent.label + "/" + rep.name, true, rep.target, {}});
  }
  for (const Child& instance : product.instances) {
    const std::size_t child = ioScenario.occurrences.size();
    ioScenario.occurrences[iOccurrence].children.push_back(child);
    ioScenario.occurrences.push_back(
        {parent.label + "/" + instance.name, false, instance.target, {}});
    // Goes down before the next sibling is added, so the list is in depth-first order. The
    // recursion is at most as deep as the tree, which CheckProductTree has limited.
    AddOccurrences(ioScenario, child);
  }
}

void BuildOccurrenceTree(Scenario& ioScenario) {
  std::vector<std::size_t> memo(ioScenario.products.size(), 0);
  // Has to come before AddOccurrences, which adds without a limit of its own.
  if (CountOccurrences(ioScenario, ioScenario.root, memo) > kMaxOccurrences)
    Fail("/root", "the product tree below " + Quoted(ioScenario.rootName) + " gives more than " +
                      std::to_string(kMaxOccurrences) + " occurrences");
  ioScenario.occurrences.clear();
  // The root takes index 0 and is labelled with the product's name alone; the labels below it all
  // start with that name.
  ioScenario.occurrences.push_back(
      {ioScenario.products[ioScenario.root].name, false, ioScenario.root, {}});
  AddOccurrences(ioScenario, 0);
  // Records where the tree's own occurrences end, since those of a play are added after them.
  ioScenario.treeOccurrences = ioScenario.occurrences.size();
}

// Every UUID present and unique among all sets and annotations. Returns the index of every
// annotation object by UUID, for the changes.
std::unordered_map<std::string_view, ObjectId> CheckUuids(const Scenario& iScenario) {
  // The order of AllObjects decides which of two equal UUIDs counts as the first: the earlier
  // representation, then the earlier set, then the set before its members.
  const std::vector<ObjectId> objects = AllObjects(iScenario);
  std::unordered_map<std::string_view, ObjectId> seen;
  seen.reserve(objects.size());
  auto check = [&seen](const std::string& iUuid, const ObjectId& iId) {
    // An empty UUID is tested before the insertion; otherwise a second one would be reported as a
    // duplicate.
    if (iUuid.empty()) Fail(ObjectPath(iId) + "/uuid", "empty UUID");
    auto entry = seen.emplace(iUuid, iId);
    if (!entry.second)
      Fail(ObjectPath(iId) + "/uuid", "duplicate UUID " + Quoted(iUuid) + ", first given at " +
                                          ObjectPath(entry.first->second) + "/uuid");
  };
  for (const ObjectId& id : objects) check(UuidOf(iScenario, id), id);
  // The map holds views, not copies, of the UUIDs, which spares memory with many annotations but
  // ties it to the scenario's strings staying in place.
  return seen;
}

// Each set needs the one place where the host keeps it: the representation's single
// representation instance, or one of its occurrences below the root. A place keeps one set.
void PlaceSets(Scenario& ioScenario) {
  std::vector<std::size_t> aggregations(ioScenario.representations.size(), 0);
  std::vector<const std::string*> instanceNames(ioScenario.representations.size(), nullptr);
  for (const Product& product : ioScenario.products)
    for (const Child& child : product.representations) {
      // This counts entries in the products, including products the root does not reach. The way
      // by instance needs exactly one entry; how many occurrences that entry leads to does not
      // matter to it.
      ++aggregations[child.target];
      instanceNames[child.target] = &child.name;
    }
  // The occurrences of each representation, in the order of the tree.
  std::vector<std::vector<std::size_t>> occurrencesOf(ioScenario.representations.size());
  for (std::size_t o = 0; o < ioScenario.occurrences.size(); ++o)
    if (ioScenario.occurrences[o].isRepresentation)
      occurrencesOf[ioScenario.occurrences[o].target].push_back(o);

  for (std::size_t r = 0; r < ioScenario.representations.size(); ++r) {
    Representation& rep = ioScenario.representations[r];
    if (rep.sets.empty()) continue;
    if (rep.way == SetWay::Instance) {
      if (aggregations[r] != 1)
        Fail(rep.where + "/sets",
             "representation " + Quoted(rep.name) + " keeps its sets at its one representation " +
                 "instance, but products aggregate it " + std::to_string(aggregations[r]) +
                 " times (way \"occurrence\" keeps them at occurrences)");
      for (std::size_t s = 0; s < rep.sets.size(); ++s)
        if (!rep.sets[s].at.empty())
          Fail(SetPath(r, s) + "/at", "\"at\" names an occurrence, and representation " +
                                          Quoted(rep.name) + " keeps its sets at its instance");
      // Valid because the count is exactly 1 here, so the pointer is set and is the only
      // instance's name.
      rep.instanceName = *instanceNames[r];
      if (rep.sets.size() > 1)
        Fail(SetPath(r, 1), "representation " + Quoted(rep.name) +
                                " keeps its sets at its one representation instance, " +
                                "which keeps one set (way \"occurrence\" keeps one per " +
                                "occurrence)");
      continue;
    }
    // These are indices of occurrences, and only of those below the root: a representation used
    // solely in unreachable products has none.
    const std::vector<std::size_t>& labels = occurrencesOf[r];
    if (labels.empty())
      Fail(rep.where + "/sets", "representation " + Quoted(rep.name) +
                                    " has no occurrence below the root product " +
                                    Quoted(ioScenario.rootName) + " to keep its sets");
    std::unordered_map<std::string_view, std::size_t> byLabel;  // label -> occurrence
    for (std::size_t o : labels) byLabel.emplace(ioScenario.occurrences[o].label, o);
    std::unordered_map<std::size_t, std::size_t> kept;  // occurrence -> set kept there
    for (std::size_t s = 0; s < rep.sets.size(); ++s) {
      Set& set = rep.sets[s];
      const std::string where = set.at.empty() ? SetPath(r, s) : SetPath(r, s) + "/at";
      // The chosen label is written back into the set, so later readers find a label there whether
      // or not the file gave one.
      if (set.at.empty()) set.at = ioScenario.occurrences[labels.front()].label;
      auto found = byLabel.find(set.at);
      if (found == byLabel.end()) {
        std::vector<std::string> list;
        for (std::size_t o : labels) list.push_back(Quoted(ioScenario.occurrences[o].label));
        Fail(where, "no occurrence " + Quoted(set.at) + " of representation " + Quoted(rep.name) +
                        " (its occurrences: " + JoinExcerpt(list, ", ") + ")");
      }
      set.site = found->second;
      // Maps the place to the first set that took it, so that the message can name that set.
      // Places of different representations cannot clash, as each occurrence belongs to one.
      auto entry = kept.emplace(found->second, s);
      if (!entry.second)
        Fail(where, "occurrence " + Quoted(set.at) + " already keeps set " +
                        Quoted(rep.sets[entry.first->second].uuid) + ", and a place keeps one set");
    }
  }
}

void CheckChanges(const Scenario& iScenario,
                  const std::unordered_map<std::string_view, ObjectId>& iObjects) {
  for (std::size_t c = 0; c < iScenario.changes.size(); ++c) {
    const Change& change = iScenario.changes[c];
    // The map covers sets and annotations together, so one lookup serves the four kinds of change.
    auto found = iObjects.find(change.uuid);
    if (found == iObjects.end())
      Fail(ChangePath(iScenario, c), "no set or annotation with UUID " + Quoted(change.uuid));
    const bool onSet = change.kind == ChangeKind::Disable || change.kind == ChangeKind::Enable;
    if (onSet && !found->second.IsSet())
      Fail(ChangePath(iScenario, c),
           "UUID " + Quoted(change.uuid) + " is an annotation; only a set is enabled or disabled");
  }
}

}  // namespace

void Fail(const std::string& iWhere, const std::string& iMessage) {
  // Failure does not derive from std::exception, so only the handlers for Failure in the reading
  // and loading functions catch it, not those for the library's exceptions or for bad_alloc.
  throw Failure{iWhere, iMessage};
}

std::string Quoted(const std::string& iText) { return "\"" + Excerpt(iText) + "\""; }

namespace {

// Each step relies on the ones before it: the walk needs resolved targets, the unrolling needs a
// graph without cycles, and placing sets needs the occurrences. The play comes last, as its steps
// act on the finished product.
void Check(Scenario& ioScenario) {
  ResolveNames(ioScenario);
  CheckProductTree(ioScenario);
  BuildOccurrenceTree(ioScenario);
  const auto objects = CheckUuids(ioScenario);
  PlaceSets(ioScenario);
  CheckChanges(ioScenario, objects);
  if (ioScenario.hasPlay) CheckPlay(ioScenario);
}

// Line and column (both from 1) of the character at a byte offset.
std::pair<std::size_t, std::size_t> LineAndColumn(const std::string& iText, std::size_t iOffset) {
  // An offset past the end is taken as the end, so that an error at the end of the text still gets
  // a place.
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

// The library's message without its own prefix and position, its echo of the input cut short.
std::string ParseDetail(const std::string& iWhat) {
  std::string detail = iWhat;
  // The library writes a bracketed tag, then the line and column, then ": " and the detail. The
  // first ": " after the column starts the part worth keeping; a message without a column loses
  // only the bracketed tag.
  const std::size_t column = iWhat.find("column ");
  const std::size_t colon = column != std::string::npos ? iWhat.find(": ", column) : column;
  const std::size_t bracket = iWhat.find("] ");
  if (colon != std::string::npos)
    detail = iWhat.substr(colon + 2);
  else if (bracket != std::string::npos)
    detail = iWhat.substr(bracket + 2);
  const std::size_t read = detail.find("; last read: '");
  if (read != std::string::npos && detail.back() == '\'') {
    // 14 is the length of the marker searched for above, so from is the first character of the
    // echoed input. The closing quote is left out of the excerpt and put back after it.
    const std::size_t from = read + 14;
    detail = detail.substr(0, from) + Excerpt(detail.substr(from, detail.size() - from - 1)) + "'";
  }
  return Printable(Excerpt(detail, 160));
}

std::string Stem(const std::string& iPath) {
  // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole text is the
  // name.
  std::string name = iPath.substr(iPath.find_last_of('/') + 1);
  const std::size_t dot = name.rfind('.');
  // Only the last extension goes: "dir/a.b.json" gives "a.b". A dot in first place is part of the
  // name, so ".json" stays as it is.
  return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

// Builds the document through the library's own builder, and refuses what the library lets
// through: a key given twice in one object (which it would merge silently), a number too large
// for any field (with its place), and nesting far beyond a scenario's.
class StrictReader {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
  // The builder writes straight into oDocument, which must outlive this reader. Each event passes
  // the reader's own bookkeeping before the builder sees it, and a false result makes the library
  // stop parsing, so a refused value is not added.
  explicit StrictReader(Json& oDocument) : m_Dom(oDocument, true) {}

  bool null() { return Scalar() && m_Dom.null(); }
  bool boolean(bool iValue) { return Scalar() && m_Dom.boolean(iValue); }
  bool number_integer(Json::number_integer_t iValue) {
    return Scalar() && m_Dom.number_integer(iValue);
  }
  bool number_unsigned(Json::number_unsigned_t iValue) {
    return Scalar() && m_Dom.number_unsigned(iValue);
  }
  // A number too large for a double does not arrive here; the library reports it through
  // parse_error.
  bool number_float(Json::number_float_t iValue, const std::string& iText) {
    return Scalar() && m_Dom.number_float(iValue, iText);
  }
  bool string(std::string& iValue) { return Scalar() && m_Dom.string(iValue); }
  // JSON text does not produce binary values; the library's interface for such readers requires
  // the method.
  bool binary(Json::binary_t& iValue) { return Scalar() && m_Dom.binary(iValue); }
  bool start_object(std::size_t iSize) { return Open(true) && m_Dom.start_object(iSize); }
  bool key(std::string& iKey) {
    Frame& frame = m_Frames.back();
    // The builder would let the second value replace the first, so repeated keys are caught before
    // it is told of them. The path stops one level short because the last frame still holds the
    // previous key; the repeated key is added by hand.
    if (!frame.keys.insert(iKey).second)
      return Stop(Path(m_Frames.size() - 1) + "/" + Token(iKey), "duplicate key " + Quoted(iKey));
    // Remembered so that Path can name the value that follows this key.
    frame.key = iKey;
    return m_Dom.key(iKey);
  }
  bool end_object() { return Close() && m_Dom.end_object(); }
  bool start_array(std::size_t iSize) { return Open(false) && m_Dom.start_array(iSize); }
  bool end_array() { return Close() && m_Dom.end_array(); }
  bool parse_error(std::size_t iPosition, const std::string& iToken,
                   const nlohmann::detail::exception& iError) {
    // The library passes a number it cannot represent as an error with this id, though the text is
    // well formed. It is reported by its JSON path, and not by line and column. The value has not
    // been counted yet, so an array's index still points at it.
    if (iError.id == 406) return Stop(Path(), "number out of range: " + Excerpt(iToken));
    m_ParseError = true;
    m_Position = iPosition;
    m_Message = ParseDetail(iError.what());
    return false;
  }

  // Set when the text is not JSON: the byte position and the library's message.
  bool m_ParseError = false;
  std::size_t m_Position = 0;
  // Set when the JSON is refused: the place and the message.
  std::string m_Where;
  // Serves both cases; m_ParseError tells which of the two it belongs to.
  std::string m_Message;

 private:
  // One open object or array. An array uses only index, the position of the value being read; an
  // object uses key, the one being read, and keys, all those met so far.
  struct Frame {
    bool isObject;
    std::size_t index = 0;
    std::string key;
    std::unordered_set<std::string> keys;
  };

  // The path of the value being read, through the first iLevels frames (all by default).
  std::string Path(std::size_t iLevels = SIZE_MAX) const {
    std::string path;
    // Each frame adds the step that leads to its current value: an object at "products", an array
    // at index 2 and an object at "name" give "/products/2/name". With no open frame the path is
    // empty, the top level.
    for (std::size_t f = 0; f < m_Frames.size() && f < iLevels; ++f) {
      const Frame& frame = m_Frames[f];
      path += frame.isObject ? "/" + Token(frame.key) : "/" + std::to_string(frame.index);
    }
    return path;
  }
  // Returns false so that a caller can record the reason and stop the parse in one statement.
  bool Stop(std::string iWhere, std::string iMessage) {
    m_Where = std::move(iWhere);
    m_Message = std::move(iMessage);
    return false;
  }
  // A value ends: the next one of an array has the next index.
  bool Scalar() {
    // Keys set an object's place, so only arrays are counted. A value at the top level has no
    // frame around it. The result is true in each case, so that the call can be chained before the
    // builder's.
    if (!m_Frames.empty() && !m_Frames.back().isObject) ++m_Frames.back().index;
    return true;
  }
  bool Open(bool iIsObject) {
    // Tested before the push, so 32 levels may be open and the 33rd is refused. The path is that
    // of the value that would have opened it.
    if (m_Frames.size() >= kMaxNesting)
      return Stop(Path(), "nested more than " + std::to_string(kMaxNesting) + " levels deep");
    m_Frames.push_back({iIsObject, 0, {}, {}});
    return true;
  }
  bool Close() {
    // The frame goes first, so that Scalar counts the finished container as one value of its
    // parent. In [[1],[2]], closing the first inner array moves the outer index from 0 to 1.
    m_Frames.pop_back();
    return Scalar();
  }

  Dom m_Dom;
  std::vector<Frame> m_Frames;
};

// The whole of a file descriptor, up to the limit.
bool ReadAll(int iFd, std::size_t iSizeHint, std::string& oText, std::string& oProblem) {
  // The hint only avoids growing the text step by step; it is capped, and what is read decides the
  // length. Standard input passes 0.
  oText.reserve(std::min(iSizeHint, kMaxScenarioBytes) + 1);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(iFd, buffer, sizeof buffer);
    // A signal that interrupts the read is not an error; the read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      oProblem = std::string("cannot read the file: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    // Tested before the append, so the text does not grow past the limit, and a text of exactly
    // 256 MiB is accepted. This also covers standard input, whose size is unknown, and a file that
    // grew after its size was taken. On failure the text holds what was read so far.
    if (oText.size() + static_cast<std::size_t>(got) > kMaxScenarioBytes) {
      oProblem = "larger than the limit of " + std::to_string(kMaxScenarioBytes >> 20) + " MiB";
      return false;
    }
    oText.append(buffer, static_cast<std::size_t>(got));
  }
}

bool ReadScenarioInput(const std::string& iPath, std::string& oText, std::string& oProblem) {
  // Standard input is read whatever it is, a pipe or a terminal included, and is not closed here.
  if (iPath == "-") return ReadAll(STDIN_FILENO, 0, oText, oProblem);
  // Opened without blocking, so that a FIFO is refused rather than waited on.
  const int fd = open(iPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    oProblem = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Asks about the open descriptor and not the path, so the file examined is the one that is read,
  // even if the path is replaced meanwhile.
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    oProblem = std::string("cannot read the file: ") + std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    // A directory can be opened for reading on POSIX systems, so it gets this far and is given its
    // own message.
    ok = false;
    oProblem = "a directory, not a scenario file";
  } else if (!S_ISREG(info.st_mode)) {
    ok = false;
    oProblem =
        "not a regular file (a scenario is read from a regular file, or from standard "
        "input with -)";
  } else if (static_cast<unsigned long long>(info.st_size) > kMaxScenarioBytes) {
    // Refuses a file that is too large from its size alone, before any of it is read.
    ok = false;
    oProblem = "larger than the limit of " + std::to_string(kMaxScenarioBytes >> 20) + " MiB";
  } else {
    ok = ReadAll(fd, static_cast<std::size_t>(info.st_size), oText, oProblem);
  }
  // The one place where the descriptor is closed, reached by success and failure alike. The
  // messages are already built from errno, which close may change.
  close(fd);
  return ok;
}

// Parses the text and reads the scenario from it; false with oError set when it cannot.
bool ReadJson(const std::string& iText, const std::string& iSource, Json& oDocument,
              Scenario& ioScenario, std::string& oError) {
  StrictReader reader(oDocument);
  bool parsed = false;
  try {
    // The result is false when one of the reader's methods returned false; the reader then holds
    // the reason.
    parsed = Json::sax_parse(iText, &reader);
  } catch (const Json::exception& error) {
    // For errors the library throws instead of passing to the reader; there is no position to give
    // with them.
    oError = Printable(iSource) + ": not JSON: " + ParseDetail(error.what());
    return false;
  }
  if (!parsed) {
    // Text that is not JSON is located by line and column; JSON that is refused is located by its
    // path.
    if (reader.m_ParseError) {
      // The library counts bytes from 1 and points at the last one it read.
      const std::size_t offset = reader.m_Position > 0 ? reader.m_Position - 1 : 0;
      // A position of 5 on the first line becomes offset 4 and prints as column 5 again.
      const auto place = LineAndColumn(iText, offset);
      oError = Printable(iSource) + ":" + std::to_string(place.first) + ":" +
               std::to_string(place.second) + ": not JSON: " + reader.m_Message;
    } else {
      // Printable covers the whole line, because the source's name and the keys in the path can
      // hold control characters.
      oError = Printable(iSource + ": at " +
                         (reader.m_Where.empty() ? "the top level" : reader.m_Where) + ": " +
                         reader.m_Message);
    }
    return false;
  }
  try {
    // The file's name without folder and extension serves as the scenario's name when the document
    // gives none.
    ReadDocument(oDocument, Stem(iSource), ioScenario);
  } catch (const Failure& failure) {
    oError =
        Printable(iSource + ": at " + (failure.where.empty() ? "the top level" : failure.where) +
                  ": " + failure.message);
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------
bool LoadScenarioText(const std::string& iText, const std::string& iSource, Scenario& oScenario,
                      std::string& oError) {
  // Built aside and moved out only when all checks pass, so oScenario keeps its old content on
  // failure.
  Scenario scenario;
  scenario.source = iSource;
  {
    // Taking a document apart needs memory of its own (the library does it without recursion):
    // when memory runs out while the document is built or read, it is left for the process's
    // end, which follows at once.
    std::unique_ptr<Json> held(new Json());
    try {
      // Returning from here still frees the document, as held is destroyed on the way out; only
      // running out of memory leaves it alone.
      if (!ReadJson(iText, iSource, *held, scenario, oError)) return false;
    } catch (const std::bad_alloc&) {
      static_cast<void>(held.release());  // left to the process's end, on purpose
      // Running out of memory is not turned into an error text: the exception goes on to the
      // caller.
      throw;
    }
  }  // the document is freed before the checks
  try {
    // The checks work on the scenario alone. The paths kept in its where fields are what lets them
    // name places in the file after the document is gone.
    Check(scenario);
  } catch (const Failure& failure) {
    oError =
        Printable(iSource + ": at " + (failure.where.empty() ? "the top level" : failure.where) +
                  ": " + failure.message);
    return false;
  }
  // The checks' results inside the scenario are indices and texts of its own, so they stay valid
  // after the move.
  oScenario = std::move(scenario);
  return true;
}

bool LoadScenarioFile(const std::string& iPath, Scenario& oScenario, std::string& oError) {
  // The path "-" would tell the reader of a message little, so the source is named in words.
  const std::string source = iPath == "-" ? "standard input" : iPath;
  std::string text;
  std::string problem;
  if (!ReadScenarioInput(iPath, text, problem)) {
    // The problem text carries no file name; it is added here once, for each way the reading can
    // fail.
    oError = Printable(source) + ": " + problem;
    return false;
  }
  return LoadScenarioText(text, source, oScenario, oError);
}

bool LoadBuiltInScenario(Scenario& oScenario, std::string& oError) {
  // Takes the same way as a file's text, so the built-in scenario has to meet the same rules.
  return LoadScenarioText(BuiltInScenarioText(), "built-in", oScenario, oError);
}

// ---------------------------------------------------------------------------------------------
// Objects of a scenario
// ---------------------------------------------------------------------------------------------
char ListName(int iList) { return static_cast<char>('A' + iList); }

const char* StepKey(StepKind iKind) {
  // Indexed by the enumerator's value, so the order must be that of StepKind: Hide is 4 and finds
  // "hide". Reading a play depends on it too, as it looks for the kind whose key matches.
  static const char* const kKeys[] = {"enumerate",      "capture", "apply",        "display",
                                      "hide",           "show",    "enable",       "disable",
                                      "add-annotation", "add-set", "add-instance", "remove",
                                      "remove-instance"};
  return kKeys[static_cast<int>(iKind)];
}

std::vector<ObjectId> AllObjects(const Scenario& iScenario) {
  std::vector<ObjectId> objects;
  // The sum is exact, one identifier for each set and each annotation, so the list is allocated
  // once.
  objects.reserve(CountSets(iScenario) + CountAnnotations(iScenario));
  for (uint32_t r = 0; r < iScenario.representations.size(); ++r) {
    const Representation& rep = iScenario.representations[r];
    for (uint32_t s = 0; s < rep.sets.size(); ++s) {
      // A set takes list -1 and member 0 and comes just before its members. With two members in A
      // and one in C, the lists that follow are 0, 0 and 2. An object's position in this vector is
      // the index by which ChangeTargets refers to it.
      objects.push_back({r, s, -1, 0});
      for (int32_t list = 0; list < kMemberLists; ++list)
        for (uint32_t m = 0; m < rep.sets[s].members[list].size(); ++m)
          objects.push_back({r, s, list, m});
    }
  }
  return objects;
}

// For a member this gives the set that holds it. The identifier must come from this scenario, as
// the indices are not checked.
const Set& SetOf(const Scenario& iScenario, const ObjectId& iId) {
  return iScenario.representations[iId.rep].sets[iId.set];
}

const std::string& UuidOf(const Scenario& iScenario, const ObjectId& iId) {
  return NamedOf(iScenario, iId).uuid;
}

// Gives the part that sets and annotations share, their UUID and alias, without the caller having
// to tell them apart.
const Named& NamedOf(const Scenario& iScenario, const ObjectId& iId) {
  const Set& set = SetOf(iScenario, iId);
  // Has to be tested first: a set's list is -1, which cannot index the member lists.
  if (iId.IsSet()) return set;
  return set.members[iId.list][iId.member];
}

std::string SetPath(std::size_t iRep, std::size_t iSet) {
  // The reading keeps the file's order, so positions in the vectors are also positions in the JSON
  // arrays.
  return "/representations/" + std::to_string(iRep) + "/sets/" + std::to_string(iSet);
}

std::string ObjectPath(const ObjectId& iId) {
  // For representation 1, set 0, list 2 and member 3 the path is
  // "/representations/1/sets/0/members/C/3"; for the set itself it ends after "/sets/0".
  std::string path = SetPath(iId.rep, iId.set);
  if (!iId.IsSet())
    path += std::string("/members/") + ListName(iId.list) + "/" + std::to_string(iId.member);
  return path;
}

std::string ChangePath(const Scenario& iScenario, std::size_t iChange) {
  // In the order of ChangeKind, whose value is the index. StepKind has these four names in another
  // order, so the two tables cannot be exchanged.
  static const char* const kKeys[] = {"hide", "show", "disable", "enable"};
  return "/changes/" + std::to_string(iChange) + "/" +
         kKeys[static_cast<int>(iScenario.changes[iChange].kind)];
}

std::vector<uint32_t> ChangeTargets(const Scenario& iScenario,
                                    const std::vector<ObjectId>& iObjects) {
  // Indexes the changes and not the objects: there are usually far fewer of them, and the objects
  // need only be passed once. The keys view the changes' own texts.
  std::unordered_map<std::string_view, uint32_t> byUuid;
  byUuid.reserve(iScenario.changes.size());
  // Changes that name the same UUID share one entry. The 0 is only a placeholder, so the changes
  // must have passed the checks: for an unknown UUID it would be taken for the first object.
  for (const Change& change : iScenario.changes) byUuid.emplace(change.uuid, 0);
  for (uint32_t i = 0; i < iObjects.size(); ++i) {
    auto found = byUuid.find(UuidOf(iScenario, iObjects[i]));
    if (found != byUuid.end()) found->second = i;
  }
  std::vector<uint32_t> targets;
  targets.reserve(iScenario.changes.size());
  // Each change's UUID was inserted above, so at finds it. The result has one index per change, in
  // their order: hiding and then showing the object at index 7 gives 7 and 7.
  for (const Change& change : iScenario.changes) targets.push_back(byUuid.at(change.uuid));
  return targets;
}

// Counts the sets of each representation, whether or not the representation occurs below the root.
std::size_t CountSets(const Scenario& iScenario) {
  std::size_t count = 0;
  for (const Representation& rep : iScenario.representations) count += rep.sets.size();
  return count;
}

// Counts members only, over the four lists of each set; the sets themselves are counted by
// CountSets. AllObjects relies on the two together giving its exact length.
std::size_t CountAnnotations(const Scenario& iScenario) {
  std::size_t count = 0;
  for (const Representation& rep : iScenario.representations)
    for (const Set& set : rep.sets)
      for (const auto& list : set.members) count += list.size();
  return count;
}

}  // namespace qovscene
