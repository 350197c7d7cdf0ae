// A scenario of the scene runner: a product structure with annotation sets, and the changes
// made between the capture of scene "A" and the capture of scene "B".
//
// A scenario is read from a JSON file (or from the built-in text) and checked as a whole before
// anything is built: every reference resolves, every UUID is present and unique, the product
// tree has no cycle, and every set has one place where the host keeps it.
#pragma once

#include <cstddef>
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

struct Annotation {
  std::string uuid;
  std::string alias;
  bool shown = true;
  std::string where;  // JSON path, for messages
};

constexpr int kMemberLists = 4;  // lists A, B, C, D

struct Set {
  std::string uuid;
  std::string alias;
  bool enable = true;  // the enable flag
  bool visu = true;    // the display-visualisation flag
  bool shown = true;   // the set's own show attribute
  std::string at;      // occurrence label (occurrence way); resolved by the checks
  Owner owner = Owner::Representation;
  std::vector<Annotation> members[kMemberLists];
  std::string where;
};

struct Representation {
  std::string name;
  std::string alias;
  SetWay way = SetWay::Instance;
  std::vector<Set> sets;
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
  std::string alias;
  ProductWay way = ProductWay::Reference;
  std::vector<Child> instances;
  std::vector<Child> representations;
  std::string where;
};

enum class ChangeKind { Hide, Show, Disable, Enable };

struct Change {
  ChangeKind kind = ChangeKind::Hide;
  std::string uuid;
  std::string where;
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

struct Scenario {
  std::string name;
  std::string source;  // the file, or "built-in"
  std::string rootName;
  std::size_t root = 0;
  std::vector<Product> products;
  std::vector<Representation> representations;
  std::vector<Change> changes;
  std::vector<Occurrence> occurrences;  // [0] is the root's; filled by the checks
};

// An annotation object of the scenario: a set (member list -1) or one of its members.
struct ObjectId {
  std::size_t rep = 0;
  std::size_t set = 0;
  int list = -1;
  std::size_t member = 0;
  bool IsSet() const { return list < 0; }
};

// Every annotation object, representation by representation, each set followed by its members
// in the order of the lists.
std::vector<ObjectId> AllObjects(const Scenario& iScenario);
const Set& SetOf(const Scenario& iScenario, const ObjectId& iId);
const std::string& UuidOf(const Scenario& iScenario, const ObjectId& iId);
const std::string& AliasOf(const Scenario& iScenario, const ObjectId& iId);
char ListName(int iList);

std::size_t CountSets(const Scenario& iScenario);
std::size_t CountAnnotations(const Scenario& iScenario);

// Reads and checks a scenario file. On failure, oError is one line naming the file and the
// place in it (line and column for text that is not JSON, the JSON path otherwise).
bool LoadScenarioFile(const std::string& iPath, Scenario& oScenario, std::string& oError);
// Reads and checks a scenario given as JSON text; iSource names it in messages.
bool LoadScenarioText(const std::string& iText, const std::string& iSource, Scenario& oScenario,
                      std::string& oError);
// The scenario played when no file is given.
bool LoadBuiltInScenario(Scenario& oScenario, std::string& oError);
const char* BuiltInScenarioText();

}  // namespace qovscene
