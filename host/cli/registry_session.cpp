/*
 * Holds one run's registry. The constructor resolves and loads the file unless fresh is set, and a
 * path that cannot be resolved only warns and leaves path_ empty. SaveIfChanged writes back only
 * when a path exists, the load allowed saving and the persistent entries differ.
 */
#include "registry_session.h"

#include <iostream>

namespace qcli {

void Warn(const std::string& message) { std::cerr << "quillantrix: warning: " << message << "\n"; }

RegistrySession::RegistrySession(const std::string& chosenPath, bool fresh) {
    if (fresh) return;
    try {
        path_ = qhost::RegistryFilePath(chosenPath);
    } catch (const qhost::RegistryFileError& e) {
        Warn(std::string(e.what()) + "; values are not remembered");
        return;
    }
    loaded_ = qhost::LoadRegistryFile(path_);
    for (const std::string& w : loaded_.warnings) Warn(w);
}

void RegistrySession::SaveIfChanged(const qhost::RegistryEntries& now) {
    if (path_.empty() || !loaded_.canSave) return;
    if (qhost::SamePersistentEntries(loaded_.entries, now)) return;
    try {
        qhost::SaveRegistryFile(path_, now);
        // Recording what was saved means that a later call with the same entries writes nothing.
        loaded_.entries = now;
    } catch (const qhost::RegistryFileError& e) {
        Warn(std::string(e.what()) + "; this run's values are not remembered");
    }
}

}  // namespace qcli
