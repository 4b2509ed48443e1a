// Shared test helpers: documents of known content and a host driving the
// plug-in that is linked into the test program.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "document/document.h"
#include "filter_host.h"
#include "plugin/plugin_entry.h"

// A document of the given size, mode and depth whose samples follow a
// fixed pattern, so that any change is visible.
qhost::Document PatternDocument(int32_t width, int32_t height, qhost::ColorModel model, int depth,
                                int alphaChannels = 0);

// A test that drives the linked-in plug-in through a substitute host and
// checks, when it ends, that the plug-in left no leak or imbalance.
class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Ends the plug-in's life in this host and expects clean accounting.
    void ExpectCleanUnload();

    std::unique_ptr<qhost::FilterHost> host;
    bool unloadChecked = false;
};
