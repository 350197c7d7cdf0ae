// Loading the module as the host does: with dlopen, its static registration objects having
// entered the class descriptions of the two annotation interfaces it describes itself, and its
// feature test reachable by its plain name.
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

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
  void SetUp() override {
    HostTest::SetUp();
    const char* path = std::getenv("QOV_TEST_MODULE_PATH");
    ASSERT_NE(path, nullptr) << "QOV_TEST_MODULE_PATH is not set";
    module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
  }
  void TearDown() override {
    if (module != nullptr) dlclose(module);
    HostTest::TearDown();
  }

  void* module = nullptr;
};

struct DescribedInterface {
  const IID* iid;
  const char* name;
  const char* framework;
};

const DescribedInterface kDescribed[] = {
    {&IID_QOVITPSLightSet, "QOVITPSLightSet", "QOVTPSLightInterfaces"},
    {&IID_QOVIKORSetVisuForDisplay, "QOVIKORSetVisuForDisplay", "QOVTPSInterfacesBase"},
};

TEST_F(ModuleLoad, EntersTheDescriptionsOfItsTwoAnnotationInterfaces) {
  const std::vector<qovsim::DictionaryEntry> entries = qovsim::Dictionary::Entries();
  for (const DescribedInterface& described : kDescribed) {
    SCOPED_TRACE(described.name);
    QOVMetaClass* meta = qovsim::Dictionary::FindInterface(*described.iid);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->GetClassId(), *described.iid);
    EXPECT_STREQ(meta->GetName(), described.name);
    EXPECT_STREQ(meta->GetFWname(), described.framework);
    EXPECT_EQ(meta->GetTypeOfClass(), QOVInterfaceDescription);
    EXPECT_EQ(meta->GetParent(), QOVBaseUnknown::MetaObject());
    EXPECT_EQ(meta->GetSecond(), nullptr);

    // One static registration object per interface.
    int registered = 0;
    for (const qovsim::DictionaryEntry& entry : entries) {
      if (entry.kind != "interface" || entry.name != described.name) continue;
      ++registered;
      EXPECT_EQ(entry.framework, described.framework);
    }
    EXPECT_EQ(registered, 1);
  }
}

TEST_F(ModuleLoad, ExportsTheFeatureTestByItsPlainName) {
  void* symbol = dlsym(module, "QOVTPSLightCondDmuSlide");
  ASSERT_NE(symbol, nullptr) << dlerror();
  EXPECT_EQ(symbol, reinterpret_cast<void*>(&QOVTPSLightCondDmuSlide));

  auto condDmuSlide = reinterpret_cast<int (*)(QOVBaseUnknown*)>(symbol);
  qovsim::ScopedEnv slide("QOV_KOR_DMU_SLIDE", "1");
  EXPECT_EQ(condDmuSlide(nullptr), 0);
  EXPECT_EQ(condDmuSlide(world->AddThing("Thing.1").RootObject()), 1);
}

}  // namespace
