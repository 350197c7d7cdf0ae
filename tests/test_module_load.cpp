// Loading the module as the host does: with dlopen, its static registration objects having
// entered the class descriptions of the two annotation interfaces it describes itself, and its
// feature test reachable by its plain name, and nothing but its operations leaving it.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVAnnotationModel.h"
#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "support/QOVTestSupport.h"

namespace {

// The module as the host loads it. The library stays loaded for the whole program: this test
// program links it, so dlopen gives the same library and dlclose only drops our handle.
class ModuleLoad : public HostTest {
 protected:
  // The base set-up runs first because it prepares the world the tests use. The assertions here
  // are fatal, so when the path is missing or the load fails the test body is not run, and a body
  // can rely on a valid handle and a set path.
  void SetUp() override {
    HostTest::SetUp();
    const char* path = std::getenv("QOV_TEST_MODULE_PATH");
    ASSERT_NE(path, nullptr) << "QOV_TEST_MODULE_PATH is not set";
    // RTLD_NOW binds every function reference at load time, so an unresolved one fails here with a
    // message from dlerror rather than at some later call. RTLD_LOCAL keeps the names out of the
    // global scope; dlsym still finds them through the handle.
    module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
  }
  // This runs even after a fatal failure in SetUp, hence the null check: the handle may never have
  // been obtained. The base part is torn down last, in the reverse order of SetUp.
  void TearDown() override {
    if (module != nullptr) dlclose(module);
    HostTest::TearDown();
  }

  void* module = nullptr;
};

// What the dictionary must hold for one interface. The identifier is the key for the lookup; the
// two strings are compared by content with what the description returns.
struct DescribedInterface {
  const IID* iid;
  const char* name;
  const char* framework;
};

const DescribedInterface kDescribed[] = {
    {&IID_QOVITPSLightSet, "QOVITPSLightSet", "QOVTPSLightInterfaces"},
    {&IID_QOVIKORSetVisuForDisplay, "QOVIKORSetVisuForDisplay", "QOVTPSInterfacesBase"},
};

// Static objects are constructed once, when the library first enters the process, so the dlopen in
// SetUp does not register the interfaces again and the count below stays at one.
TEST_F(ModuleLoad, EntersTheDescriptionsOfItsTwoAnnotationInterfaces) {
  const std::vector<qovsim::DictionaryEntry> entries = qovsim::Dictionary::Entries();
  for (const DescribedInterface& described : kDescribed) {
    SCOPED_TRACE(described.name);
    QOVMetaClass* meta = qovsim::Dictionary::FindInterface(*described.iid);
    // Fatal, because the checks that follow dereference the description. It ends the whole test,
    // so a failure on the first interface leaves the second unchecked.
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->GetClassId(), *described.iid);
    EXPECT_STREQ(meta->GetName(), described.name);
    EXPECT_STREQ(meta->GetFWname(), described.framework);
    EXPECT_EQ(meta->GetTypeOfClass(), QOVInterfaceDescription);
    // Compares addresses: the parent must be the very description object of the base class, not an
    // equal one.
    EXPECT_EQ(meta->GetParent(), QOVBaseUnknown::MetaObject());
    EXPECT_EQ(meta->GetSecond(), nullptr);

    // One static registration object per interface.
    int registered = 0;
    for (const qovsim::DictionaryEntry& entry : entries) {
      // Both kind and name must match, so an entry of another kind under the same name is not
      // counted.
      if (entry.kind != "interface" || entry.name != described.name) continue;
      ++registered;
      EXPECT_EQ(entry.framework, described.framework);
    }
    // 0 would mean the registration object was dropped or never ran, 2 that it was entered twice;
    // the lookup by identifier above could not show the second case.
    EXPECT_EQ(registered, 1);
  }
}

TEST_F(ModuleLoad, ExportsTheFeatureTestByItsPlainName) {
  // dlsym takes the raw symbol name, so this finds the function only if it is exported with C
  // linkage; a C++ mangled name would give null.
  void* symbol = dlsym(module, "QOVTPSLightCondDmuSlide");
  ASSERT_NE(symbol, nullptr) << dlerror();
  // The address seen by this program through its normal link must be the one found through the
  // handle. A second copy of the library in the process would give two different addresses.
  EXPECT_EQ(symbol, reinterpret_cast<void*>(&QOVTPSLightCondDmuSlide));

  auto condDmuSlide = reinterpret_cast<int (*)(QOVBaseUnknown*)>(symbol);
  // The switch is on for both calls, so the 0 for a null object comes from the argument and not
  // from the environment.
  qovsim::ScopedEnv slide("QOV_KOR_DMU_SLIDE", "1");
  EXPECT_EQ(condDmuSlide(nullptr), 0);
  EXPECT_EQ(condDmuSlide(world->AddThing("Thing.1").RootObject()), 1);
}

// The symbols a 64-bit ELF shared library defines in its dynamic symbol table, demangled; empty
// when the file cannot be read as one.
std::vector<std::string> DefinedDynamicSymbols(const std::string& iPath) {
  std::ifstream file(iPath, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  Elf64_Ehdr header;
  // An unopened or empty file gives an empty image and stops here, before the header is copied.
  // Headers and symbols are copied out with memcpy because the bytes of a string carry no
  // alignment guarantee for these structures.
  if (image.size() < sizeof(header)) return names;
  std::memcpy(&header, image.data(), sizeof(header));
  // The structures used below have the 64-bit layout, so a 32-bit file would be misread even
  // though its magic bytes match.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return names;
  // Section headers form an array starting at e_shoff. With 64-byte entries and e_shoff 4096,
  // index 3 is read at 4096 + 3 * 64 = 4288.
  auto section = [&](std::size_t iIndex) {
    Elf64_Shdr found;
    std::memcpy(&found, image.data() + header.e_shoff + iIndex * sizeof(Elf64_Shdr), sizeof(found));
    return found;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr table = section(i);
    // Only the dynamic table tells what the loader can see. The ordinary symbol table would also
    // list internal functions and make the export check meaningless.
    if (table.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section holding its names.
    const Elf64_Shdr strings = section(table.sh_link);
    // Steps over whole entries only. With 24-byte entries and a table of 72 bytes, the offsets are
    // 0, 24 and 48; at 72 the condition fails.
    for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= table.sh_size;
         offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + table.sh_offset + offset, sizeof(symbol));
      // An undefined section index marks an import from another library, which is not an export. A
      // zero name offset means no name, as in the reserved first entry.
      if (symbol.st_shndx == SHN_UNDEF || symbol.st_name == 0) continue;
      const char* name = image.data() + strings.sh_offset + symbol.st_name;
      int status = 0;
      // With null buffer arguments the function allocates the result with malloc, and the caller
      // must free it. A name it cannot demangle, such as a plain C one, gives a non-zero status
      // and is kept as it stands.
      char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
      names.push_back(status == 0 && demangled != nullptr ? demangled : name);
      // The vector already holds its own copy of the text, and freeing null after a failed
      // demangling does nothing.
      std::free(demangled);
    }
  }
  return names;
}

// Names are compared after demangling, so changing a parameter type of a listed operation fails
// this test just as removing the operation does. A deliberate change to the exports needs the
// matching change in this list.
TEST_F(ModuleLoad, ExportsItsOperationsOneByOneAndNothingElse) {
  // Long signatures are split over two literals on purpose.
  // NOLINTBEGIN(bugprone-suspicious-missing-comma)
  const std::vector<std::string> expected = {
      "CreateBOAQOVIUSMEnumeratorQOVEUSMEnumeratorVorex",
      "CreateTIEQOVIUSMGrabberQOVEUSMGrabberRep",
      "CreateTIEQOVIUSMUpdaterQOVEUSMUpdaterRep",
      "QOVTPSLightCondDmuSlide",
      "QOVTPSUSMToolbox::GetCurrentUSMState(QOVBaseUnknown_var&, unsigned char&)",
      "QOVTPSUSMToolbox::CheckUSMTraces()",
      "QOVTPSUSMToolbox::GetObjAlias(QOVBaseUnknown_var const&, QOVUnicodeString&)",
      "QOVTPSUSMToolbox::GetPropertiesAtt(QOVBaseUnknown_var&, QOVBaseUnknown_var&, "
      "QOVVisPropertiesValues&, QOVVisPropertyType, int, unsigned int, int)",
      "QOVTPSUSMToolbox::SetPropertiesAtt(QOVBaseUnknown_var&, QOVBaseUnknown_var&, "
      "QOVVisPropertiesValues&, QOVVisPropertyType, int, unsigned int, int)",
      "QOVTPSUSMToolbox::GrabRepRef(QOVUSMOverload*)",
      "QOVTPSUSMToolbox::UpdateRepInstOfRepRef(QOVUSMOverload*)",
      "QOVTPSUSMToolbox::GetSetRepRefListFromCtx(QOVBaseUnknown_var const&, "
      "QOVListValQOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::FormatFailureReport(char*, char const*, char const*, char const*, int)",
      "QOVTPSUSMToolbox::ReportFailure(char const*, char const*, char const*, int)",
      "QOVTPSUSMToolbox::DumpObjAlias(QOVBaseUnknown_var const&)",
      "QOVTPSUSMToolbox::ComputeLightObjUSMVisStatus(unsigned char const&, unsigned char const&, "
      "QOVTPSUSMVisEnum&)",
      "QOVTPSUSMToolbox::GetOverloadProperty(QOVUSMOverload*, QOVUnicodeString&, "
      "QOVBaseUnknown_var&, unsigned char&)",
      "QOVTPSUSMToolbox::CreateOverloadProperty(QOVUSMOverload*, QOVUnicodeString&, "
      "QOVTPSUSMVisEnum)",
      "QOVTPSUSMToolbox::WriteOverloadRecord(QOVUSMProperty*, QOVUnicodeString&, QOVTPSUSMVisEnum)",
      "QOVTPSUSMToolbox::GetLightObjUSMVis(QOVBaseUnknown_var const&, QOVUSMOverload*, "
      "QOVTPSUSMVisEnum&)",
      "QOVTPSUSMToolbox::GetRepInstOfRepRef(QOVBaseUnknown_var const&, QOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetRepRefOfRepInst(QOVBaseUnknown_var const&, QOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetRepRefOfPLMRef(QOVBaseUnknown_var const&, QOVBaseUnknown_var const&, "
      "QOVListValQOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetFirstLevelRepRefFromPLMRef(QOVBaseUnknown_var const&, "
      "QOVBaseUnknown_var const&, QOVListValQOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetAllLevelsRepRefFromPLMRef(QOVBaseUnknown_var const&, "
      "QOVBaseUnknown_var const&, QOVListValQOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetRepRefListFromCtx(QOVBaseUnknown_var const&, "
      "QOVListValQOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetLightSetOfRepRef(QOVBaseUnknown_var const&, "
      "QOVListValQOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetSetsOfRepRef(QOVBaseUnknown_var const&, QOVListValQOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::LoadLightSetOfRepRef(QOVBaseUnknown_var const&, "
      "QOVListValQOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::LoadSetsOfRepRef(QOVBaseUnknown_var const&, "
      "QOVListValQOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetLightSetFromLightObj(QOVBaseUnknown_var const&, QOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::IsLightObjALightSet(QOVBaseUnknown_var const&, unsigned char&)",
      "QOVTPSUSMToolbox::GetLightObjUUID(QOVBaseUnknown_var const&, QOVUnicodeString&)",
      "QOVTPSUSMToolbox::GetRepRefOfLightSet(QOVBaseUnknown_var const&, QOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetRepRefFromLightObj(QOVBaseUnknown_var const&, QOVBaseUnknown_var&)",
      "QOVTPSUSMToolbox::GetLightObjShowStatus(QOVBaseUnknown_var const&, QOVBaseUnknown_var "
      "const&, unsigned char&)",
      "QOVTPSUSMToolbox::GetLightSetEnableStatus(QOVBaseUnknown_var const&, unsigned char&, "
      "unsigned char&)",
      "QOVTPSUSMToolbox::SetLightSetEnableStatus(QOVBaseUnknown_var const&, unsigned char const&, "
      "unsigned char const&)",
      "QOVTPSUSMToolbox::GetLightObjEnableStatus(QOVBaseUnknown_var const&, QOVBaseUnknown_var "
      "const&, unsigned char&)",
      "QOVTPSUSMToolbox::GrabSet(QOVBaseUnknown_var&, QOVUSMOverload*)",
      "QOVTPSUSMToolbox::GrabLightObj(QOVBaseUnknown_var const&, QOVBaseUnknown_var&, "
      "QOVUSMOverload*)",
  };
  // NOLINTEND(bugprone-suspicious-missing-comma)
  std::vector<std::string> exported = DefinedDynamicSymbols(std::getenv("QOV_TEST_MODULE_PATH"));
  // Separates a file that could not be read as a 64-bit ELF library from one with the wrong
  // exports, which would otherwise show as a long list of missing names.
  ASSERT_FALSE(exported.empty());
  // Elements are matched one to one in any order, so a missing name, an extra one and a duplicate
  // each fail, while the order of the symbol table does not matter.
  EXPECT_THAT(exported, ::testing::UnorderedElementsAreArray(expected));
}

}  // namespace
