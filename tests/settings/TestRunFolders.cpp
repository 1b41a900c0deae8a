#include "RecordingMenuServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** For the whole test run, every settings menu that is not given its own services (an
    editor's, for instance) finds its folders beneath a temporary folder and reaches no
    browser, file opener or dialog, so no test touches the real user's home. */
class TestRunFolders final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        services = std::make_unique<KLV::Testing::RecordingMenuServices>();
        KLV::MenuServices::setDefault (services.get());
    }

    void TearDown() override
    {
        KLV::MenuServices::setDefault (nullptr);
        services.reset();
    }

    std::unique_ptr<KLV::Testing::RecordingMenuServices> services;
};

auto* const testRunFolders = static_cast<TestRunFolders*> (::testing::AddGlobalTestEnvironment (new TestRunFolders));
} // namespace

KLV::Testing::RecordingMenuServices& KLV::Testing::testRunServices()
{
    return *testRunFolders->services;
}
