// Data-file recognition's fixture in both builds: the test folder (portable_folder.h) and the example product's
// stamps (7.2.0 and 7.1.4 installed).
#pragma once

#include "config/request.h"
#include "portable_folder.h"
#include "support/data_stamps.h"

class RecognitionTest : public PortableFolderTest {
 protected:
  void SetUp() override {
    PortableFolderTest::SetUp();
    UseExampleStamps();
  }
  void TearDown() override {
    FileIdentification = nullptr;
    InstalledVersions = nullptr;
    PortableFolderTest::TearDown();
  }
};
