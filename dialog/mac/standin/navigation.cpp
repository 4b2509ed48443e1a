// Navigation Services choosers, answered by the test: the user action and
// reply the test queued, delivered through the chooser's event callback
// (user action, then terminate) while NavDialogRun runs.
#include "file_manager.h"
#include "standin_state.h"

using namespace carbonstandin;

namespace {

// A disposed chooser counts as unknown; choosers stay in the list after disposal, so a stale
// pointer is found here and refused.
bool known(NavDialogRef dialog) {
    for (const auto& d : state().navDialogs)
        if (d.get() == dialog) return !d->disposed;
    return false;
}

// The chooser is owned by state().navDialogs, and NavDialogDispose only marks it, so the pointer
// handed out stays valid after disposal.
NavDialogRef newChooser(bool save, NavEventUPP callback, void* clientData) {
    auto dialog = std::make_unique<__NavDialog>();
    dialog->record.save = save;
    dialog->callback = callback;
    dialog->clientData = clientData;
    state().navDialogs.push_back(std::move(dialog));
    return state().navDialogs.back().get();
}

void deliver(NavDialogRef dialog, NavEventCallbackMessage selector, NavUserAction action) {
    // A chooser created without a callback runs without telling anyone.
    if (dialog->callback == nullptr) return;
    NavCBRec record{};
    record.version = 0;
    record.context = dialog;
    record.userAction = action;
    // An exception from the callback is caught here and recorded as a fault, so it never unwinds
    // out of NavDialogRun into its caller.
    try {
        dialog->callback(selector, &record, dialog->clientData);
    } catch (const std::exception& e) {
        fail(std::string("an exception escaped a Navigation Services callback: ") + e.what());
    } catch (...) {
        fail("an exception escaped a Navigation Services callback");
    }
}

}  // namespace

extern "C" {

NavEventUPP NewNavEventUPP(NavEventProcPtr userRoutine) { return userRoutine; }

void DisposeNavEventUPP(NavEventUPP) {}

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions) {
    entering("NavGetDefaultDialogCreationOptions");
    if (outOptions == nullptr) return paramErr;
    *outOptions = NavDialogCreationOptions{};
    return noErr;
}

OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType, OSType inFileCreator,
                                NavEventUPP inEventProc, void* inClientData, NavDialogRef* outDialog) {
    entering("NavCreatePutFileDialog");
    if (outDialog == nullptr) return paramErr;
    NavDialogRef dialog = newChooser(true, inEventProc, inClientData);
    dialog->record.fileType = inFileType;
    dialog->record.fileCreator = inFileCreator;
    if (inOptions != nullptr) dialog->record.proposedName = textOf(inOptions->saveFileName);
    *outDialog = dialog;
    return noErr;
}

OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions*, NavTypeListHandle inTypeList, NavEventUPP inEventProc,
                                NavPreviewUPP inPreviewProc, NavObjectFilterUPP inFilterProc, void* inClientData,
                                NavDialogRef* outDialog) {
    entering("NavCreateGetFileDialog");
    if (outDialog == nullptr) return paramErr;
    NavDialogRef dialog = newChooser(false, inEventProc, inClientData);
    // anyFile is true only when none of type list, preview and filter is given; the creation
    // options are not read.
    dialog->record.anyFile = inTypeList == nullptr && inPreviewProc == nullptr && inFilterProc == nullptr;
    *outDialog = dialog;
    return noErr;
}

OSStatus NavDialogRun(NavDialogRef inDialog) {
    entering("NavDialogRun");
    if (!known(inDialog)) return paramErr;
    State& s = state();
    // Answers are taken in the order the test queued them, one per run; with none queued a fault
    // is recorded and the chooser keeps the answer it already held.
    if (s.chooserAnswers.empty()) {
        fail("a chooser that no test answers");
    } else {
        inDialog->answer = s.chooserAnswers.front();
        s.chooserAnswers.pop_front();
    }
    inDialog->record.ran = true;
    const bool chosen = inDialog->answer.kind == ChooserAnswer::choose;
    // Cancel gives kNavUserActionCancel; choose gives SaveAs on a save chooser and Open on an open
    // one, the action NavDialogGetReply checks later.
    inDialog->action = !chosen ? kNavUserActionCancel
                               : inDialog->record.save ? kNavUserActionSaveAs : kNavUserActionOpen;
    // The user action precedes terminate, and both arrive before NavDialogRun returns; noErr is
    // answered even on cancel, which the caller learns only through the callback and the reply.
    deliver(inDialog, kNavCBUserAction, inDialog->action);
    deliver(inDialog, kNavCBTerminate, kNavUserActionNone);
    return noErr;
}

void NavDialogDispose(NavDialogRef inDialog) {
    entering("NavDialogDispose");
    if (!known(inDialog)) return fail("NavDialogDispose of a chooser that does not exist");
    inDialog->disposed = true;
    // The record keeps the disposed flag too, since it is what the test reads about a chooser.
    inDialog->record.disposed = true;
}

OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply) {
    entering("NavDialogGetReply");
    if (!known(inDialog) || outReply == nullptr) return paramErr;
    // A reply exists only after Open or SaveAs; any other action answers userCanceledErr and
    // allocates nothing.
    if (inDialog->action != kNavUserActionOpen && inDialog->action != kNavUserActionSaveAs) return userCanceledErr;
    *outReply = NavReplyRecord{};
    const ChooserAnswer& a = inDialog->answer;
    outReply->validRecord = a.validRecord ? 1 : 0;
    // Each reply allocates a selection descriptor and, for a save chooser, a name string, and is
    // counted in liveReplies; NavDisposeReply releases the three.
    outReply->selection = makeSelection(a.path, a.selectionCoercible);
    outReply->saveFileName = inDialog->record.save ? makeString(a.saveName) : nullptr;
    ++state().liveReplies;
    return noErr;
}

OSStatus NavDisposeReply(NavReplyRecord* inReply) {
    entering("NavDisposeReply");
    if (inReply == nullptr) return paramErr;
    // Disposing the selection and nulling the name after release leaves neither to be freed again
    // by a later dispose of the same record.
    AEDisposeDesc(&inReply->selection);
    if (inReply->saveFileName != nullptr) CFRelease(inReply->saveFileName);
    inReply->saveFileName = nullptr;
    --state().liveReplies;
    return noErr;
}

}  // extern "C"
