// The stand-in runtime: reference counts and destruction, handles, typed handles, handle
// equality, strings, and the references that pointer-list entries carry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "QOVSceneFramework.h"
#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "support/QOVTestSupport.h"

namespace {

using qovsim::Ledger;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives a pointer that carries no reference: in the first test below, the first AddRef after this
// call brings the count to 1. The cast checks nothing, so the identifier and the interface type
// must match.
QOVIAlias* AliasOf(qovsim::Node& iNode) {
  return static_cast<QOVIAlias*>(iNode.FacetFor(IID_QOVIAlias));
}

// ---------------------------------------------------------------------------------------------
// Reference counts and destruction
// ---------------------------------------------------------------------------------------------
using RefCounting = HostTest;

// Follows one count through two interfaces, 0 to 1 to 2 and back to 0, changing and reading it by
// turns through the root and the facet.
TEST_F(RefCounting, FacetsCountOnTheirRootAndTheLastReleaseDestroys) {
  const Ledger::Checkpoint local = Ledger::Mark();
  // Made outside the world, so nothing else holds a reference and the counts below start from
  // zero. There is no delete, because the last Release destroys the object.
  auto* thing = new qovsim::PlainNode("Thing", "Lone");
  QOVBaseUnknown* root = thing->RootObject();
  QOVIAlias* alias = AliasOf(*thing);

  root->AddRef();
  EXPECT_EQ(Ledger::RefCountOf(root), 1u);
  EXPECT_EQ(alias->AddRef(), 2u);
  EXPECT_EQ(Ledger::RefCountOf(root), 2u);
  EXPECT_EQ(Ledger::RefCountOf(alias), 2u);
  // Release gives the count that is left. One of two references is gone, so the object must still
  // be alive on the next line.
  EXPECT_EQ(root->Release(), 1u);
  EXPECT_EQ(Ledger::LiveSince(local), 1u);
  // The last reference goes through a facet: the whole object goes.
  EXPECT_EQ(alias->Release(), 0u);
  // Both pointers dangle from here on, so the end of the object is read from the ledger and not
  // through them.
  EXPECT_EQ(Ledger::LiveSince(local), 0u);
  EXPECT_EQ(Ledger::OverReleasesSince(local), 0u);
}

// The mark comes before the world and the check after the inner block has closed, so whatever the
// world's destructor leaves behind shows up as a live object.
TEST_F(RefCounting, WorldDestroysWhatItBuilt) {
  const Ledger::Checkpoint local = Ledger::Mark();
  {
    qovsim::World scenario;
    qovsim::Product& root = scenario.AddProduct("Root");
    qovsim::Product& sub = scenario.AddProduct("Sub");
    scenario.Instantiate(root, sub, "A");
    scenario.Aggregate(sub, scenario.AddRep("Rep"), "Rep.1");
    // Built once the structure below the root is in place: Root holds the instance A of Sub, and
    // Sub holds Rep.1 of Rep.
    scenario.BuildOccurrences(root);
    qovsim::LightSet& set = scenario.AddSet("Set", "uuid-set");
    scenario.AddAnnotation(set, 'A', "Note", "uuid-note");
    scenario.AddState("Scene").OverloadFor(set).Put("Show", 1);
    // Every object and its inner parts (member lists, overload, property) are alive.
    EXPECT_GT(Ledger::LiveSince(local), 10u);
  }
  // On failure the ledger's table is printed, which names the objects that stayed alive.
  EXPECT_EQ(Ledger::LiveSince(local), 0u) << Ledger::TableSince(local);
}

// The objects outside the root class that a module makes through the host count as the others
// do: an iterator until it is deleted, and a class description made while one of the same class
// lives (the first is kept for its maker's life; a second is a leak until it is destroyed).
class LoneIterator : public QOVUSMObjIterator {
 public:
  // The test never iterates; it only counts how long the object lives.
  HRESULT Next(QOVUSMObject*) override { return E_FAIL; }
};

TEST_F(RefCounting, IteratorsAndDescriptionsMadeAgainCountUntilDestroyed) {
  // Every description made below shares this identifier and the class name, which is what makes a
  // later one count as the same class made again.
  const IID id = {0x5A1E0001, 0x0001, 0x0001, {0, 0, 0, 0, 0, 0, 0, 1}};
  const auto describe = [&id]() {
    return std::make_unique<QOVMetaClass>(id, "LedgerTestClass", nullptr, nullptr,
                                          QOVImplementationClass);
  };
  const Ledger::Checkpoint local = Ledger::Mark();
  auto first = describe();
  // The first description is not counted at all, so the ledger still shows nothing alive although
  // the object exists.
  EXPECT_EQ(Ledger::LiveSince(local), 0u) << Ledger::TableSince(local);
  auto* iterator = new LoneIterator();
  auto again = describe();
  // The two are the iterator and the second description. The first one remains uncounted.
  EXPECT_EQ(Ledger::LiveSince(local), 2u);
  EXPECT_FALSE(Ledger::BalancedSince(local));
  // The row ends in one object alive and no reference, as an iterator is ended by delete and not
  // by Release.
  EXPECT_THAT(Ledger::TableSince(local),
              HasSubstr("  iterator (anonymous namespace)::LoneIterator: 1, 0\n"));
  EXPECT_THAT(Ledger::TableSince(local),
              HasSubstr("  class description LedgerTestClass (kind 1), made again while one "
                        "lives: 1, 0\n"));
  // The first description is deliberately still alive when the balance is checked: it must not
  // count as a leak, while the other two had to go.
  delete iterator;
  again.reset();
  EXPECT_TRUE(Ledger::BalancedSince(local)) << Ledger::TableSince(local);
  // Once none lives, the next description of the class is a first again.
  first.reset();
  // If the ledger still took the class as having a living description, this one would count as
  // made again and the balance would fail.
  auto later = describe();
  EXPECT_TRUE(Ledger::BalancedSince(local)) << Ledger::TableSince(local);
}

// ---------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------
using Handles = HostTest;

// Walks two handles over two objects and checks both counts after each step, so a missed AddRef or
// Release shows at the step that caused it.
TEST_F(Handles, CopyAssignAndResetMoveOneReferenceEach) {
  // The world keeps one reference to each thing and RootObject adds none, so a count is 1 plus the
  // number of handles on the object.
  QOVBaseUnknown* a = world->AddThing("A").RootObject();
  QOVBaseUnknown* b = world->AddThing("B").RootObject();
  {
    QOVBaseUnknown_var first(a);
    EXPECT_EQ(Ledger::RefCountOf(a), 2u);
    QOVBaseUnknown_var second(first);
    EXPECT_EQ(Ledger::RefCountOf(a), 3u);
    // Assigning a plain pointer gives up the old object and takes a reference to the new one: A
    // goes from 3 to 2, B from 1 to 2.
    second = b;
    EXPECT_EQ(Ledger::RefCountOf(a), 2u);
    EXPECT_EQ(Ledger::RefCountOf(b), 2u);
    // The same between two handles: A falls from 2 to 1, the world's own, and B rises to 3.
    first = second;
    EXPECT_EQ(Ledger::RefCountOf(a), 1u);
    EXPECT_EQ(Ledger::RefCountOf(b), 3u);
    first = QOVBaseUnknown_var();
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(!first);
    EXPECT_EQ(Ledger::RefCountOf(b), 2u);
    // The cast gives the null a pointer type. Assigning it empties the handle, so B falls from 2
    // to 1.
    second = static_cast<QOVBaseUnknown*>(nullptr);
    EXPECT_EQ(Ledger::RefCountOf(b), 1u);
  }
  // Both handles were empty when the block closed, so their destructors released nothing and only
  // the world's references are left.
  EXPECT_EQ(Ledger::RefCountOf(a), 1u);
  EXPECT_EQ(Ledger::RefCountOf(b), 1u);
}

// A handle holding the only reference must survive being assigned to itself.
TEST_F(Handles, SelfAssignmentKeepsTheOnlyReference) {
  const Ledger::Checkpoint local = Ledger::Mark();
  auto* thing = new qovsim::PlainNode("Thing", "Lone");
  {
    // The handle takes the first and only reference, so any moment at zero during the assignments
    // below would destroy the object.
    QOVBaseUnknown_var only(thing->RootObject());
    QOVBaseUnknown_var& same = only;
    // An assignment that released the old object before taking the new one would go from 1 to 0
    // here and then hold a destroyed object.
    only = same;
    EXPECT_EQ(Ledger::LiveSince(local), 1u);
    EXPECT_EQ(Ledger::RefCountOf(only), 1u);
    // The same object arrives as a plain pointer this time, so comparing the addresses of two
    // handles would not be enough to notice the self-assignment.
    only = static_cast<QOVBaseUnknown*>(only);
    EXPECT_EQ(Ledger::LiveSince(local), 1u);
    EXPECT_EQ(Ledger::RefCountOf(only), 1u);
    EXPECT_STREQ(only->IsA(), "Thing");
  }
  // The handle's destructor gave back the only reference, which destroyed the object.
  EXPECT_EQ(Ledger::LiveSince(local), 0u);
}

// The arrow on an empty handle must raise an exception instead of going through a null pointer,
// for the root handle and for a typed one alike.
TEST_F(Handles, ArrowOnAnEmptyHandleThrows) {
  const QOVBaseUnknown_var empty;
  EXPECT_THROW(empty->AddRef(), std::logic_error);
  const QOVIPLMNavReference_var typed;
  EXPECT_THROW(typed->AddRef(), std::logic_error);
}

// One row of the typed handle test: how to make the object, whether to take the interface from it,
// and the expected outcome.
struct TypedCase {
  const char* name;
  // The node returned belongs to the world passed in, so it must not be used after that world is
  // gone.
  std::function<qovsim::Node&(qovsim::World&)> build;
  bool lacking;   // the test takes the interface away before the query
  bool nonEmpty;  // the typed handle that results holds the object
};
// GoogleTest finds this by argument type and prints the case's name where it would otherwise dump
// the bytes of the structure.
void PrintTo(const TypedCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class TypedHandles : public HostTest, public ::testing::WithParamInterface<TypedCase> {};

// Building a typed handle from a root handle queries the object for the interface. The answer
// decides between a handle with its own reference and an empty one, and the test reads this from
// the journal and the counts.
TEST_P(TypedHandles, QueryDecidesWhetherTheHandleHoldsTheObject) {
  const TypedCase& c = GetParam();
  qovsim::Node& node = c.build(*world);
  // Must come before the typed handle is built, because the query is made in its constructor.
  if (c.lacking) node.Lack(IID_QOVIPLMNavRepReference);
  const QOVBaseUnknown_var object(node.RootObject());
  // Drops whatever was journaled while the object was built, so the exact match below sees the
  // typed handle's query alone.
  qovsim::Journal::Clear();
  {
    const QOVIPLMNavRepReference_var rep(object);
    EXPECT_EQ(!rep.IsNull(), c.nonEmpty);
    // Exactly one line is allowed: a second query, or another journaled call on the object, fails
    // the case.
    EXPECT_THAT(qovsim::Journal::Lines(),
                ElementsAre("QueryInterface [" + node.Label() + "] QOVIPLMNavRepReference"));
    // The typed handle holds its own reference, and only while it is not empty.
    EXPECT_EQ(Ledger::RefCountOf(object), c.nonEmpty ? 3u : 2u);
    if (c.nonEmpty) {
      // Converted back to the root class, the typed handle must lead to the very node that was
      // built, not merely to something that is not null.
      EXPECT_EQ(qovsim::NodeOf(static_cast<QOVBaseUnknown*>(rep)), &node);
    }
    // The copy is the step under test: it takes a reference of its own.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const QOVIPLMNavRepReference_var copy(rep);
    // Four are the world, the root handle, the typed handle and its copy. Copying an empty handle
    // adds nothing, so the count stays at 2.
    EXPECT_EQ(Ledger::RefCountOf(object), c.nonEmpty ? 4u : 2u);
  }
  EXPECT_EQ(Ledger::RefCountOf(object), 2u);
  // The braces matter: with parentheses this line would declare a function and not a handle. An
  // empty root handle must give an empty typed one.
  const QOVIPLMNavRepReference_var fromEmpty{QOVBaseUnknown_var()};
  EXPECT_TRUE(fromEmpty.IsNull());
}

// The second and third rows both end empty for different reasons: one object had the interface
// taken away, the other is of a kind that does not have it. The case names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedHandles,
    ::testing::Values(
        TypedCase{"RepRefAnswers",
                  [](qovsim::World& w) -> qovsim::Node& { return w.AddRep("Rep"); }, false, true},
        TypedCase{"RepRefLackingIt",
                  [](qovsim::World& w) -> qovsim::Node& { return w.AddRep("Rep"); }, true, false},
        TypedCase{"ThingNeverHadIt",
                  [](qovsim::World& w) -> qovsim::Node& { return w.AddThing("Thing"); }, false,
                  false}),
    [](const ::testing::TestParamInfo<TypedCase>& iInfo) { return std::string(iInfo.param.name); });

// Equality is that of objects and not of the interface a handle was made from, and the list's
// search follows the same rule.
TEST_F(Handles, TwoInterfacesOfOneObjectAreEqualTwoObjectsAreNot) {
  qovsim::PlainNode& a = world->AddThing("A");
  qovsim::PlainNode& b = world->AddThing("B");
  // Three handles reach A, each through another interface, and one reaches B through its alias.
  const QOVBaseUnknown_var aRoot(a.RootObject());
  const QOVBaseUnknown_var aAlias(AliasOf(a));
  const QOVBaseUnknown_var aEvents(static_cast<QOVIModelEvents*>(a.FacetFor(IID_QOVIModelEvents)));
  const QOVBaseUnknown_var bAlias(AliasOf(b));

  EXPECT_TRUE(aRoot == aAlias);
  EXPECT_TRUE(aAlias == aRoot);
  EXPECT_TRUE(aAlias == aEvents);
  EXPECT_FALSE(aRoot == bAlias);
  EXPECT_FALSE(aAlias == bAlias);
  // Two empty handles are equal, and an empty one differs from a full one whichever side it stands
  // on.
  EXPECT_TRUE(QOVBaseUnknown_var() == QOVBaseUnknown_var());
  EXPECT_FALSE(aRoot == QOVBaseUnknown_var());
  EXPECT_FALSE(QOVBaseUnknown_var() == aRoot);

  // Positions count from 1: A is at 1 and 3, B at 2.
  QOVListValQOVBaseUnknown_var list;
  list.Append(aRoot);
  list.Append(bAlias);
  list.Append(aRoot);
  // A was appended through its root and is looked up through another interface, yet it is found at
  // its first position.
  EXPECT_EQ(list.Locate(aEvents), 1);
  // A search from elsewhere than position 1 is not the contract's: it is recorded, and one
  // from below 1 finds nothing.
  EXPECT_EQ(list.Locate(aEvents, 2), 3);
  EXPECT_EQ(list.Locate(aEvents, 0), 0);
  // The match is exact and in call order: the search from 2, then the one from 0. The plain search
  // before them must have recorded nothing.
  EXPECT_THAT(qovsim::Violations::TakeSince(violations),
              ElementsAre(HasSubstr("QOVListVal::Locate: iFrom is 2; the contract expects 1"),
                          HasSubstr("QOVListVal::Locate: iFrom is 0; the contract expects 1")));
  EXPECT_EQ(list.Locate(QOVBaseUnknown_var(b.RootObject())), 2);
  // An object that is not in the list gives 0, which cannot be mistaken for a position.
  EXPECT_EQ(list.Locate(QOVBaseUnknown_var(world->AddThing("C").RootObject())), 0);
}

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------
struct NarrowCase {
  const char* name;
  const char* input;  // may be null
  // The 16-bit units expected after decoding; a character beyond U+FFFF takes two of them.
  std::u16string wide;
  // Equals the input when that is well formed. Otherwise it holds the replacement characters, so
  // the text does not come back as it went in.
  std::string narrow;
  // Counts characters, neither bytes nor 16-bit units: the letter and emoji of FourBytesMakeAPair
  // are 5 bytes and 3 units, but the length is 2.
  int length;
};
void PrintTo(const NarrowCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class NarrowStrings : public ::testing::TestWithParam<NarrowCase> {};

// Decodes the input once, then compares the wide form, both narrow accessors and the length, so
// that they cannot drift apart.
TEST_P(NarrowStrings, Utf8InGivesTheseUnitsAndThisTextBack) {
  const NarrowCase& c = GetParam();
  const QOVUnicodeString text(c.input);
  EXPECT_EQ(text.Wide(), c.wide);
  EXPECT_EQ(std::string(text.CastToCharPtr()), c.narrow);
  EXPECT_EQ(std::string(text.ConvertToChar()), c.narrow);
  EXPECT_EQ(text.GetLengthInChar(), c.length);
}

// U+FFFD, the replacement character, in UTF-8. Both string tables below use it for what cannot be
// decoded or encoded.
const std::string kFffd = "\xEF\xBF\xBD";

// Each byte that cannot be decoded gives its own U+FFFD: the two bytes of a cut-off sequence give
// two, an encoded surrogate gives three. In a new row, the character written after a hex escape
// must not itself be a hex digit, or the compiler reads it as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowStrings,
    ::testing::Values(
        NarrowCase{"Null", nullptr, u"", "", 0}, NarrowCase{"Empty", "", u"", "", 0},
        NarrowCase{"Ascii", "Rep.1", u"Rep.1", "Rep.1", 5},
        NarrowCase{"TwoBytes", "caf\xC3\xA9", u"caf\u00E9", "caf\xC3\xA9", 4},
        NarrowCase{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC", "\xE2\x82\xAC", 1},
        NarrowCase{"FourBytesMakeAPair", "a\xF0\x9F\x98\x80", u"a\xD83D\xDE00", "a\xF0\x9F\x98\x80",
                   2},
        NarrowCase{"StrayContinuation", "\x80x", u"\xFFFDx", kFffd + "x", 2},
        NarrowCase{"Truncated", "a\xE2\x82", u"a\xFFFD\xFFFD", "a" + kFffd + kFffd, 3},
        // An overlong zero must not become a character that ends the narrow text.
        NarrowCase{"OverlongZero", "\xC0\x80z", u"\xFFFD\xFFFDz", kFffd + kFffd + "z", 3},
        NarrowCase{"EncodedSurrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", kFffd + kFffd + kFffd,
                   3},
        NarrowCase{"AboveLastCodePoint", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD",
                   kFffd + kFffd + kFffd + kFffd, 4}),
    [](const ::testing::TestParamInfo<NarrowCase>& iInfo) {
      return std::string(iInfo.param.name);
    });

// One row for the other direction, from 16-bit units to narrow text. Its length again counts
// characters.
struct WideCase {
  const char* name;
  std::vector<unsigned short> units;  // without the terminating zero; empty with null input
  // Tells a null pointer from an empty, terminated buffer, since the units are empty in both rows.
  bool null;
  std::string narrow;
  int length;
};
void PrintTo(const WideCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class WideStrings : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideStrings, SixteenBitInGivesThisText) {
  const WideCase& c = GetParam();
  std::vector<unsigned short> buffer = c.units;
  // BuildFromWChar is given no length, so the buffer has to end in a zero. For the same reason a
  // row must not have a zero among its units.
  buffer.push_back(0);
  // Starts with content so that a call which appends, or which leaves the string alone on null or
  // empty input, is noticed.
  QOVUnicodeString text("previous content");
  text.BuildFromWChar(c.null ? nullptr : buffer.data());
  EXPECT_EQ(std::string(text.CastToCharPtr()), c.narrow);
  EXPECT_EQ(text.GetLengthInChar(), c.length);
  // The units are kept exactly as given, lone surrogates included; only the narrow text shows
  // U+FFFD in their place. Bytes that cannot be decoded, by contrast, are already replaced in the
  // wide form.
  EXPECT_EQ(text.Wide(), std::u16string(c.units.begin(), c.units.end()));
}

// A high surrogate followed by a low one makes one character of four bytes. In the reverse order
// they do not pair, so each becomes a U+FFFD and the length is 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideStrings,
    ::testing::Values(WideCase{"Null", {}, true, "", 0}, WideCase{"Empty", {}, false, "", 0},
                      WideCase{"Plain", {'u', 'i', 'd'}, false, "uid", 3},
                      WideCase{"Pair", {0xD83D, 0xDE00}, false, "\xF0\x9F\x98\x80", 1},
                      WideCase{"LoneHighBeforeText", {0xD800, 'A'}, false, kFffd + "A", 2},
                      WideCase{"LoneHighAtEnd", {'A', 0xDBFF}, false, "A" + kFffd, 2},
                      WideCase{"LoneLow", {0xDC00, 'B'}, false, kFffd + "B", 2},
                      WideCase{"LowThenHigh", {0xDC00, 0xD800}, false, kFffd + kFffd, 2}),
    [](const ::testing::TestParamInfo<WideCase>& iInfo) { return std::string(iInfo.param.name); });

// Strings made from units and from narrow text are equal when their characters are, and a shared
// beginning is not enough: "Rep" differs from "Rep.1".
TEST(Strings, EqualityComparesTheCharacters) {
  QOVUnicodeString built;
  const unsigned short units[] = {'R', 'e', 'p', 0};
  built.BuildFromWChar(units);
  EXPECT_TRUE(built == QOVUnicodeString("Rep"));
  EXPECT_TRUE(built != QOVUnicodeString("Rep.1"));
  EXPECT_TRUE(QOVUnicodeString() == QOVUnicodeString(""));
}

// ---------------------------------------------------------------------------------------------
// Pointer lists
// ---------------------------------------------------------------------------------------------
// A representation "Rep" with instances "Rep.1", "Rep.2" under the product "Root"; "Root" also
// aggregates an instance "A" of "Sub"; the occurrence tree of "Root" is built.
struct ListScene {
  // The members refer to objects that the given world owns, so a scene must not be used after its
  // world.
  explicit ListScene(qovsim::World& iWorld)
      : root(iWorld.AddProduct("Root")), sub(iWorld.AddProduct("Sub")), rep(iWorld.AddRep("Rep")) {
    iWorld.Aggregate(root, rep, "Rep.1");
    iWorld.Aggregate(root, rep, "Rep.2");
    iWorld.Instantiate(root, sub, "A");
    // Comes last, so that the tree takes in all three children: Root/Rep.1, Root/Rep.2 and Root/A.
    top = &iWorld.BuildOccurrences(root);
  }
  qovsim::Product& root;
  qovsim::Product& sub;
  qovsim::RepRef& rep;
  qovsim::Occurrence* top;
};

// Fills a list and gives its entries as root-class pointers.
template <class Interface, class List, class Call>
std::vector<QOVBaseUnknown*> Filled(Call iCall) {
  // The list ends with this function but the references of its entries do not: the caller receives
  // them with the plain pointers and has to release each one.
  List list(0);
  // A fatal assertion cannot be used here, because it returns without a value and this function
  // has to return one.
  EXPECT_EQ(iCall(list), S_OK);
  std::vector<QOVBaseUnknown*> entries;
  // The list is read from 1 to its size inclusive. Each entry is cast to its interface first and
  // only then converted to the root class.
  for (int i = 1; i <= list.Size(); ++i) entries.push_back(static_cast<Interface*>(list[i]));
  return entries;
}

// Like the alias helper above, this adds no reference and relies on the caller to pass the
// identifier that belongs to the interface type.
template <class Interface>
Interface* As(qovsim::Node& iNode, const IID& iIID) {
  return static_cast<Interface*>(iNode.FacetFor(iIID));
}

struct ListCase {
  const char* name;
  // Returns pointers that each carry one reference, which the test must release.
  std::function<std::vector<QOVBaseUnknown*>(ListScene&)> fill;
  // The expected entries in list order. There must be at least one, since the test looks for the
  // first in the ledger's table.
  std::vector<std::string> labels;
};
void PrintTo(const ListCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class PointerLists : public HostTest, public ::testing::WithParamInterface<ListCase> {};

// Each entry carries one reference: released, the ledger balances; kept, the ledger names it.
TEST_P(PointerLists, EveryEntryCarriesOneReference) {
  const ListCase& c = GetParam();
  // Marked before the case's own world is made. The fixture's world would not do, as the test
  // needs the world to die while the entries are still held.
  const Ledger::Checkpoint local = Ledger::Mark();
  std::vector<QOVBaseUnknown*> entries;
  {
    qovsim::World scenario;
    ListScene scene(scenario);
    entries = c.fill(scene);
    std::vector<std::string> labels;
    for (QOVBaseUnknown* entry : entries) {
      labels.push_back(qovsim::LabelOf(entry));
      // The world's reference and the entry's.
      EXPECT_EQ(Ledger::RefCountOf(entry), 2u) << qovsim::LabelOf(entry);
    }
    ASSERT_EQ(labels, c.labels);
    // Also stops on the failures that were merely noted above, a wrong count or a failed list
    // call, as the checks after the world's end rest on them.
    ASSERT_FALSE(::testing::Test::HasFailure());
  }
  // The world is gone; the entries not yet released keep their objects alive.
  EXPECT_EQ(Ledger::LiveSince(local), entries.size());
  EXPECT_FALSE(Ledger::BalancedSince(local));
  // One object alive with one reference, the entry's: this is how an entry that nobody released
  // shows in the table.
  EXPECT_THAT(Ledger::TableSince(local), HasSubstr(c.labels.front() + ": 1, 1"));
  // Each entry holds the last reference to its object, so this destroys the objects and leaves the
  // pointers unusable.
  for (QOVBaseUnknown* entry : entries) entry->Release();
  EXPECT_TRUE(Ledger::BalancedSince(local)) << Ledger::TableSince(local);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerLists,
    ::testing::Values(
        ListCase{"RepInstances",
                 [](ListScene& s) {
                   return Filled<QOVIPLMNavRepInstance, QOVListPtrQOVIPLMNavRepInstance>(
                       [&](QOVListPtrQOVIPLMNavRepInstance& l) {
                         return As<QOVIPLMNavRepReference>(s.rep, IID_QOVIPLMNavRepReference)
                             ->ListRepInstances(l);
                       });
                 },
                 {"Rep.1", "Rep.2"}},
        ListCase{"ChildRepInstances",
                 [](ListScene& s) {
                   // With 3 as the last argument the call lists Rep.1 and Rep.2 and leaves out the
                   // instance A.
                   return Filled<QOVIPLMNavEntity, QOVListPtrQOVIPLMNavEntity>(
                       [&](QOVListPtrQOVIPLMNavEntity& l) {
                         return As<QOVIPLMNavReference>(s.root, IID_QOVIPLMNavReference)
                             ->ListChildEntities(l, 1, 3);
                       });
                 },
                 {"Rep.1", "Rep.2"}},
        ListCase{"ChildInstances",
                 [](ListScene& s) {
                   // The same call on the same product, with 1 as the last argument, gives only
                   // the instance A.
                   return Filled<QOVIPLMNavEntity, QOVListPtrQOVIPLMNavEntity>(
                       [&](QOVListPtrQOVIPLMNavEntity& l) {
                         return As<QOVIPLMNavReference>(s.root, IID_QOVIPLMNavReference)
                             ->ListChildEntities(l, 1, 1);
                       });
                 },
                 {"A"}},
        ListCase{"OccurrencesOfARep",
                 [](ListScene& s) {
                   return Filled<QOVIPLMNavOccurrence, QOVListPtrQOVIPLMNavOccurrence>(
                       [&](QOVListPtrQOVIPLMNavOccurrence& l) {
                         // The representation is asked through the general reference interface
                         // here, not its own. Its two instances under Root give two occurrences,
                         // labelled with their path.
                         return As<QOVIPLMNavReference>(s.rep, IID_QOVIPLMNavReference)
                             ->ListOccurrences(nullptr, l);
                       });
                 },
                 {"Root/Rep.1", "Root/Rep.2"}},
        ListCase{"ChildOccurrences",
                 [](ListScene& s) {
                   return Filled<QOVIPLMNavOccurrence, QOVListPtrQOVIPLMNavOccurrence>(
                       [&](QOVListPtrQOVIPLMNavOccurrence& l) {
                         // Asked of the occurrence of Root, this gives representation and product
                         // children in one list, the representations first.
                         return As<QOVIPLMNavOccurrence>(*s.top, IID_QOVIPLMNavOccurrence)
                             ->ListChildOccurrences(l);
                       });
                 },
                 {"Root/Rep.1", "Root/Rep.2", "Root/A"}}),
    [](const ::testing::TestParamInfo<ListCase>& iInfo) { return std::string(iInfo.param.name); });

}  // namespace
