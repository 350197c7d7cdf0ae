// A scenario of the scene runner: a product structure with annotation sets, and a play: a list
// of steps that capture, change, edit, apply and display any number of named scenes. A file
// without a play gives "changes" instead, and is read as the play they stand for: capture "A",
// the changes, capture "B", apply "A" and display under "A" and "B".
//
// A scenario is read from a JSON file (or from the built-in text) and checked as a whole before
// anything is built (ScenarioInput.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qovscene {

// How the module navigates the level below a product: through the product's instances and
// representation instances, or through the child occurrences of the context.
enum class ProductWay { Reference, Occurrence };
// Where the module looks for a representation's sets: at its one representation instance, or
// at each of its occurrences.
enum class SetWay { Instance, Occurrence };
// The product-structure object that owns a set: the representation reference, or the place
// where the set is kept (the representation instance or the occurrence).
enum class Owner { Representation, Site };

// The alias the host gives an object: its default (the name, or the UUID of an annotation
// object), the text the scenario gives, or none at all ("alias": null).
enum class AliasKind : unsigned char { Default, Given, None };

// An annotation's identity and alias; the alias text is held only when one is given, so a
// product with millions of annotations does not hold each UUID twice.
struct Named {
  std::string uuid;
  std::string alias;  // when aliasKind is Given
  AliasKind aliasKind = AliasKind::Default;
  // The alias the host gives: empty when it gives none.
  const std::string& Alias() const { return aliasKind == AliasKind::Default ? uuid : alias; }
  bool HasAlias() const { return aliasKind != AliasKind::None; }
};

struct Annotation : Named {
  bool shown = true;
};

constexpr int kMemberLists = 4;  // lists A, B, C, D

struct Set : Named {
  bool enable = true;    // the enable flag
  bool visu = true;      // the display-visualisation flag
  bool shown = true;     // the set's own show attribute
  std::string at;        // occurrence label (occurrence way); resolved by the checks
  std::size_t site = 0;  // the occurrence that keeps it (occurrence way); set by the checks
  Owner owner = Owner::Representation;
  std::vector<Annotation> members[kMemberLists];
};

struct Representation {
  std::string name;
  std::string alias;  // empty when the host gives none
  bool hasAlias = true;
  SetWay way = SetWay::Instance;
  std::vector<Set> sets;
  // The name of its one representation instance (instance way, with sets); set by the checks.
  std::string instanceName;
  std::string where;
};

// An instance (of a product) or a representation instance (of a representation).
struct Child {
  std::string name;
  std::string of;
  std::size_t target = 0;  // index into products or representations
  std::string where;
};

struct Product {
  std::string name;
  std::string alias;  // empty when the host gives none; its occurrences then have none either
  bool hasAlias = true;
  ProductWay way = ProductWay::Reference;
  std::vector<Child> instances;
  std::vector<Child> representations;
  std::string where;
};

// The kinds of step of a play, in the order of their keys' names in messages.
enum class StepKind {
  Enumerate,
  Capture,
  Apply,
  Display,
  Hide,
  Show,
  ShowOnly,
  Enable,
  Disable,
  AddAnnotation,
  AddSet,
  AddInstance,
  Remove,
  RemoveInstance
};

// One step of a play, as read, and what the checks resolved it to.
struct PlayStep {
  StepKind kind = StepKind::Enumerate;
  std::string where;  // the JSON path of the step's key
  std::string name;   // the scene (capture, apply, display); the instance (add/remove-instance)
  // apply, display: the display is asked together with the next step's, which is a display,
  // object by object: each object under this step's scene, then under the next one's.
  bool displayWithNext = false;
  std::string uuid;            // the object named (hide ... remove), or the object added
  std::string product;         // add-instance, remove-instance
  std::string of;              // add-instance: a product or a representation
  std::string set;             // add-annotation: the set's UUID
  std::string representation;  // add-set
  int list = 0;                // add-annotation
  Annotation annotationRead;   // add-annotation, as read
  Set setRead;                 // add-set, as read (its members with it)
  // Resolved by the checks:
  std::size_t scene = 0;   // capture, apply, display: the scene, by first capture
  uint32_t object = 0;     // the object named, or the first object added (a set before its members)
  uint32_t added = 0;      // how many objects the step adds
  std::size_t parent = 0;  // add/remove-instance: the product
  std::size_t target = 0;  // add-instance: the product or representation placed
  bool ofRepresentation = false;
  // add-instance: the occurrences the host adds, each with its parent occurrence, in the
  // order it adds them; remove-instance: the occurrences taken off, the first one the
  // instance's own at each place.
  std::vector<std::pair<std::size_t, std::size_t>> occurrences;
  std::vector<uint32_t> removed;  // remove, remove-instance: the objects removed with it
  // show-only: the annotations listed, by UUID as read, then resolved (in the list's order).
  std::vector<std::string> uuids;
  std::vector<uint32_t> listed;
};

// One occurrence of the product tree below the root, labelled as the host labels it: the root
// product's name, then "/" and the instance name at each level. Representation instances come
// before product instances, as the host builds them.
struct Occurrence {
  std::string label;
  bool isRepresentation = false;
  std::size_t target = 0;  // product or representation index
  std::vector<std::size_t> children;
};

// An annotation object of the scenario: a set (member list -1) or one of its members.
struct ObjectId {
  uint32_t rep = 0;
  uint32_t set = 0;
  int32_t list = -1;
  uint32_t member = 0;
  bool IsSet() const { return list < 0; }
};

struct Scenario {
  std::string name;
  std::string source;  // the file, or "built-in"
  std::string rootName;
  std::size_t root = 0;
  std::vector<Product> products;
  std::vector<Representation> representations;
  // [0] is the root's; filled by the checks. A play's added occurrences follow the tree's own
  // (whose children lists name the tree's own only).
  std::vector<Occurrence> occurrences;
  std::size_t treeOccurrences = 0;  // the tree's own, before the play

  // The play: the file's own, or the one its "changes" stand for.
  std::vector<PlayStep> play;
  // Whether the failure reports each step writes are due as worked out, and compared: a file
  // that gives changes leaves them out of what is due (they are listed by step, not compared).
  bool reportsDue = true;
  std::vector<std::string> scenes;  // by first capture
  // Every object a play has, in the order of AllObjects for the tree's own, then the added
  // ones in play order (a set before its members); the added ones are kept in the
  // representations' lists after the tree's own.
  std::vector<ObjectId> playObjects;
  std::size_t treeObjects = 0;  // the tree's own
};

// Every annotation object, representation by representation, each set followed by its members
// in the order of the lists.
std::vector<ObjectId> AllObjects(const Scenario& iScenario);
const Set& SetOf(const Scenario& iScenario, const ObjectId& iId);
const std::string& UuidOf(const Scenario& iScenario, const ObjectId& iId);
const Named& NamedOf(const Scenario& iScenario, const ObjectId& iId);
// By play object: the play object of its set (a set's own index for a set).
std::vector<uint32_t> SetObjects(const Scenario& iScenario);
char ListName(int iList);
// The JSON paths of a set and an annotation, for messages.
std::string SetPath(std::size_t iRep, std::size_t iSet);
std::string ObjectPath(const ObjectId& iId);

const char* StepKey(StepKind iKind);

std::size_t CountSets(const Scenario& iScenario);
std::size_t CountAnnotations(const Scenario& iScenario);

}  // namespace qovscene
