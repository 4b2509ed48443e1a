// What `quillantrix apply` was asked to do, as parsed, and the grade fixed
// once for every file of a run.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apply_script.h"
#include "filter_host.h"
#include "imagefile/image_io.h"
#include "imagefile/image_metadata.h"
#include "plugin/host_types.h"
#include "scripting/descriptor.h"
#include "scripting/registry_file.h"

namespace qcli {

struct ApplyOptions {
    std::vector<std::string> files;  // IN OUT, or IN... with --output-dir
    std::string outputDir;
    std::string format;
    std::string plugin;
    std::string tile;
    std::string selection;
    std::string mask;
    bool quiet = false;
    bool verbose = false;
    std::string registry;
    bool fresh = false;
    std::string record;
    std::string settingsFile;
    bool trace = false;
    bool dialog = false;
    bool strip = false;
    std::string compress;
    std::optional<int> quality;
    ScriptInputs script;
    // Filled after parsing: the parameter options that were given.
    std::vector<std::pair<uint32_t, CLI::Option*>> parameterOptions;
};

// One image to grade and where its result goes ("-": the standard streams).
struct ApplyJob {
    std::string input;
    std::string output;
};

// Everything a file's run needs that stays the same from file to file.
struct ApplyGrade {
    qhost::HostSettings settings;
    qhost::Descriptor script;                 // handed to the filter
    std::map<uint32_t, std::string> sources;  // where each scripted value came from
    qhost::RegistryEntries remembered;        // as read before the first file
    std::optional<qhost::ImageFileFormat> format;  // --format, when given
    std::optional<VRect> selection;
    bool trace = false;
    bool userTile = false;      // --tile: the host offers that tile, not whole rows
    bool recordWanted = false;  // --record: a run whose filter records nothing fails
    // --dialog: the tool's window that owns the filter's dialog (0: no
    // dialog, the run is not interactive).
    intptr_t dialogOwner = 0;
    // --strip: what a file carries besides its pixels is not written.
    bool strip = false;
    // --compress and --quality (metadata and original samples are each
    // file's own, set when it is read).
    qhost::ImageWriteOptions writeOptions;
};

}  // namespace qcli
