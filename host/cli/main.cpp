// quillantrix: runs the Quillantrix filter outside an image editor.
#include <iostream>
#include <new>
#include <vector>

#include "commands.h"
#include "interrupt.h"
#include "exit_codes.h"
#include "module_parameters.h"

int main(int argc, char** argv) {
    // Before any thread starts: every thread leaves the stop signals to
    // the one that handles them.
    qcli::InstallStopSignals();
    // The module's terminology names the filter's parameters, which become
    // options: it is read before the command line is parsed.
    const qcli::ModuleParameters module = qcli::LoadModuleParameters(argc, argv, qcli::ApplyOwnOptionNames());

    CLI::App app{"quillantrix: the Quillantrix colour-grading filter on image files"};
    app.require_subcommand(1);
    // Paths may start with a slash (also under Wine): options are only ever
    // introduced by dashes.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "quillantrix " QUILLANTRIX_VERSION);
    std::vector<qcli::CommandRunner> commands;
    commands.push_back(qcli::AddInfoCommand(app));
    commands.push_back(qcli::AddApplyCommand(app, module));
    commands.push_back(qcli::AddParamsCommand(app, module));
    commands.push_back(qcli::AddRegistryCommand(app, module));
    commands.push_back(qcli::AddSideBySideCommand(app));
    commands.push_back(qcli::AddSettingsCommand(app));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e) == 0 ? qcli::kExitSuccess : qcli::kExitUsage;
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e) == 0 ? qcli::kExitSuccess : qcli::kExitUsage;
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e) == 0 ? qcli::kExitSuccess : qcli::kExitUsage;
    } catch (const CLI::ParseError& e) {
        // The parser's own messages, in the tool's form.
        std::cerr << "quillantrix: " << e.what() << " (quillantrix --help lists the commands and options)\n";
        return qcli::kExitUsage;
    }
    // The last resort: a command that fails in a way it did not foresee
    // still ends with a message (its temporary files gone as the stack
    // unwinds), never with an abort.
    try {
        for (const qcli::CommandRunner& run : commands) {
            int code = run();
            if (code >= 0) return code;
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "quillantrix: not enough memory\n";
        return qcli::kExitFileError;
    } catch (const std::exception& e) {
        std::cerr << "quillantrix: " << e.what() << "\n";
        return qcli::kExitFileError;
    } catch (...) {
        std::cerr << "quillantrix: unexpected failure\n";
        return qcli::kExitFileError;
    }
    return qcli::kExitUsage;
}
