// Save Settings and Load Settings through Navigation Services: what is
// proposed, what is written with which Finder information, what is loaded,
// and every message the macOS build shows.
#include <filesystem>

#include "file_bytes.h"
#include "host_fixture.h"
#include "mac_dialog_fixture.h"
#include "persist/settings_format.h"
#include "plugin/parameter_structure.h"

namespace fs = std::filesystem;

namespace {

// Expected alert texts, compared word for word with cs::alertTexts(); some failures raise two of
// them, and the cases below check their order.
const char* const kNoValidRecord = "Error getting a valid record.";
const char* const kNoPath = "Error getting file path.  Note that unicode strings are not supported.";
const char* const kNoCString = "Error getting file path.  Could not get C String.";
const char* const kNotSettings = "Not a valid Quillantrix settings file.  No settings/parameters will be loaded.";
const char* const kLoadFailed = "Error loading parameters from file.  Not all parameters may be loaded.";
const char* const kSaveFailed = "Error writing save file.  It may be read-only or the file name contains Unicode characters.";
const char* const kNoCatalogPath = "Error getting file path to write catalog information.";
const char* const kNoCatalogInfo = "Error setting catalog information on saved file.";

// For Save, path is the folder and saveName the typed file name, so the file lands at path + "/" +
// saveName; for Load, path is the file itself and saveName stays empty.
cs::ChooserAnswer Choose(const std::string& path, const std::string& saveName = "") {
    cs::ChooserAnswer a;
    a.kind = cs::ChooserAnswer::choose;
    a.path = path;
    a.saveName = saveName;
    return a;
}

// The 84 bytes of a settings file holding values and the flag.
std::vector<unsigned char> SettingsBytes(ParameterValues values, Boolean flag = 0) {
    // values arrives by copy, so the pointers gathered here stay valid until encodeSettingsFile
    // returns.
    parameterStructure s;
    // One double pointer per parameter, in index order, then the single byte flag.
    for (int i = 0; i < kParameterCount; ++i) s.doubleParams.push_back(&values.at(i));
    s.byteParams.push_back(&flag);
    return encodeSettingsFile(s);
}

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Each test gets a fresh 40 x 30 RGB 8-bit pattern document and an empty scratch folder.
class SettingsChoosersTest : public MacDialogTest {
protected:
    qhost::Document doc = PatternDocument(40, 30, qhost::ColorModel::RGB, 8);
    ScratchFolder folder;

    // One press of Save or Load Settings answered with answer; Cancel.
    void Press(const char (&command)[5], const cs::ChooserAnswer& answer,
               const std::function<void(WindowRef)>& before = {}, const std::function<void(WindowRef)>& after = {}) {
        // The answer is queued before the dialog runs so the chooser opened by the click finds it;
        // a default ChooserAnswer{} acts as the user cancelling.
        cs::pushChooserAnswer(answer);
        RunDialog(doc, [&](WindowRef w) {
            if (before) before(w);
            // Save and Load both report eventNotHandledErr from the click, whatever the chooser
            // answered.
            EXPECT_EQ(cs::clickCommand(w, Code(command)), eventNotHandledErr);
            if (after) after(w);
            // after runs before Cancel, so it sees the controls as the command left them.
            cs::sendCommand(w, kHICommandCancel);
        });
    }
};

// Slider 21 at 150 shows 1.5 in field 22, so parameter 0 is the slider value divided by 100; the
// same 1.5 must reach the file.
TEST_F(SettingsChoosersTest, SaveProposesUntitledAndWritesTheFileWithTypeAndCreator) {
    const std::string saved = folder.path() + "/grade.qvz";
    Press("Save", Choose(folder.path(), "grade.qvz"), [](WindowRef w) { cs::dragSlider(w, 21, 150); },
          [](WindowRef w) {
              // Saving changes neither the record nor the controls.
              EXPECT_EQ(cs::controlValue(cs::control(w, 21)), 150);
              EXPECT_EQ(cs::controlText(cs::control(w, 22)), "1.5");
          });
    // Exactly one chooser opened; its record carries the proposed name and the type and creator
    // the file must get.
    ASSERT_EQ(cs::choosers().size(), 1u);
    const cs::ChooserRecord chooser = cs::choosers()[0];
    EXPECT_TRUE(chooser.save);
    EXPECT_EQ(chooser.proposedName, "untitled.qvz");
    EXPECT_EQ(chooser.fileType, Code("QVZ "));
    EXPECT_EQ(chooser.fileCreator, Code("Qzvr"));
    ParameterValues expected = DefaultGUI;
    expected.at(0) = 1.5;
    // The file must equal the encoding of the defaults with parameter 0 set to 1.5 and flag 0, so
    // Save writes the dialog's current values.
    EXPECT_EQ(ReadBytes(saved), SettingsBytes(expected));
    const auto info = cs::finderInfo(saved);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->fileType, Code("QVZ "));
    EXPECT_EQ(info->fileCreator, Code("Qzvr"));
    // Zero flags and location: the saved file gets only type and creator.
    EXPECT_EQ(info->finderFlags, 0);
    EXPECT_EQ(info->location.v, 0);
    EXPECT_EQ(info->location.h, 0);
    EXPECT_TRUE(cs::alerts().empty());
}

TEST_F(SettingsChoosersTest, ANameWithMacRomanLettersIsSavedUnderThatName) {
    // The name bytes in the answer must reach the disk unchanged, with no alert.
    Press("Save", Choose(folder.path(), "caf\xc3\xa9.qvz"));
    EXPECT_EQ(ReadBytes(folder.path() + "/caf\xc3\xa9.qvz"), SettingsBytes(DefaultGUI));
    EXPECT_TRUE(cs::alerts().empty());
}

TEST_F(SettingsChoosersTest, LoadReplacesTheValuesAndRefillsThePairs) {
    // Every value differs, so each control pair can be told apart; flag 1 is written as well.
    const ParameterValues values = {{1.25, 4.5, 0.5, 2.0, 0.25, 0.3, 0.6, 0.1}};
    const std::string file = folder.path() + "/look.qvz";
    WriteBytes(file, SettingsBytes(values, 1));
    cs::pushChooserAnswer(Choose(file));
    RunDialog(doc, [&](WindowRef w) {
        cs::clickCommand(w, Code("Load"));
        EXPECT_EQ(cs::controlText(cs::control(w, 22)), "1.25");
        // Slider 31 shows 45 for 4.5, so that slider runs at ten steps per unit, unlike slider 21
        // at a hundred.
        EXPECT_EQ(cs::controlValue(cs::control(w, 31)), 45);
        EXPECT_EQ(cs::controlText(cs::control(w, 92)), "0.1");
        // The dialog closes with OK, and RememberedValues must then equal the loaded values.
        cs::sendCommand(w, kHICommandOK);
    });
    ASSERT_EQ(cs::choosers().size(), 1u);
    EXPECT_FALSE(cs::choosers()[0].save);
    // The Load chooser is an open chooser (save false) with anyFile set.
    EXPECT_TRUE(cs::choosers()[0].anyFile);
    EXPECT_EQ(RememberedValues(), values);
    EXPECT_TRUE(cs::alerts().empty());
}

TEST_F(SettingsChoosersTest, CancellingAChooserChangesNothing) {
    // Text pasted into a field changes nothing by itself; Load refills the
    // pairs from the record even when nothing was loaded, Save leaves them.
    const auto arrange = [](WindowRef w) {
        // arrange runs before each press: slider 21 goes to 150, giving 1.5, then the field is
        // overwritten by pasting.
        cs::dragSlider(w, 21, 150);
        cs::paste(w, 22, "pasted");
    };
    Press("Save", cs::ChooserAnswer{}, arrange,
          [](WindowRef w) { EXPECT_EQ(cs::controlText(cs::control(w, 22)), "pasted"); });
    Press("Load", cs::ChooserAnswer{}, arrange,
          [](WindowRef w) { EXPECT_EQ(cs::controlText(cs::control(w, 22)), "1.5"); });
    EXPECT_TRUE(cs::alerts().empty());
    // No file was created by the cancelled Save.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(SettingsChoosersTest, EveryFailureShowsItsMessages) {
    // longFolder is 1031 bytes on its own; nearlyFull is 1011, so "/" plus the 22-byte long name
    // gives 1034, past 1024, while "a.qvz" would give 1017.
    const std::string longFolder = "/" + std::string(1030, 'd');
    const std::string nearlyFull = "/" + std::string(1010, 'd');
    struct Case {
        const char* what;
        const char* command;
        cs::ChooserAnswer answer;
        std::function<void()> arrange;
        std::vector<std::string> alerts;
    };
    const std::string notSettings = folder.path() + "/not.qvz", headerOnly = folder.path() + "/header.qvz";
    // Right size for a settings file but wrong content: two alerts, kNotSettings then kLoadFailed.
    WriteBytes(notSettings, std::vector<unsigned char>(84, 'x'));
    const std::vector<unsigned char> full = SettingsBytes(DefaultGUI);
    // Only the first 17 bytes of a valid file: loading expects kLoadFailed alone, without
    // kNotSettings.
    WriteBytes(headerOnly, std::vector<unsigned char>(full.begin(), full.begin() + 17));
    // Each helper copies an answer and turns off one property: a reply record that is not valid,
    // or a selection that cannot be coerced.
    auto noRecord = [](cs::ChooserAnswer a) { a.validRecord = false; return a; };
    auto noReference = [](cs::ChooserAnswer a) { a.selectionCoercible = false; return a; };
    // Save with an invalid record shows nothing, while Load shows kNoValidRecord; a name without a
    // C string gives two messages, and a missing folder fails the write and then the catalog path
    // lookup.
    const Case cases[] = {
        {"load: no valid record", "Load", noRecord(Choose(notSettings)), {}, {kNoValidRecord}},
        {"load: no path", "Load", noReference(Choose(notSettings)), {}, {kNoPath}},
        {"load: not a settings file", "Load", Choose(notSettings), {}, {kNotSettings, kLoadFailed}},
        {"load: no such file", "Load", Choose(folder.path() + "/missing.qvz"), {}, {kLoadFailed}},
        {"load: the header alone", "Load", Choose(headerOnly), {}, {kLoadFailed}},
        {"save: no valid record", "Save", noRecord(Choose(folder.path(), "a.qvz")), {}, {}},
        {"save: no path", "Save", noReference(Choose(folder.path(), "a.qvz")), {}, {kNoPath}},
        {"save: a name Mac Roman cannot hold", "Save", Choose(folder.path(), "\xe6\x97\xa5.qvz"), {}, {kNoCString, kNoPath}},
        {"save: a folder that is not there", "Save", Choose(folder.path() + "/gone", "a.qvz"), {},
         {kSaveFailed, kNoCatalogPath}},
        {"save: type and creator refused", "Save", Choose(folder.path(), "b.qvz"), [] { cs::failCatalogInfo(true); },
         {kNoCatalogInfo}},
        {"save: a folder path beyond 1024 bytes", "Save", Choose(longFolder, "a.qvz"), {}, {kNoPath}},
        {"save: a name that does not fit after the folder", "Save", Choose(nearlyFull, "a-rather-long-name.qvz"), {},
         {kNoPath}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // reset runs before arrange, so each case starts from cleared capture state and its own
        // switch is set after it.
        cs::reset();
        if (c.arrange) c.arrange();
        // Press takes a reference to char[5]; the cast views the four-letter command literal plus
        // its terminator as that array.
        Press(*reinterpret_cast<const char(*)[5]>(c.command), c.answer);
        EXPECT_EQ(cs::alertTexts(), c.alerts);
        // Every alert must be a movable note alert with no explanation and only its default
        // button.
        for (const cs::CapturedAlert& a : cs::alerts()) {
            EXPECT_EQ(a.type, kAlertNoteAlert);
            EXPECT_TRUE(a.movable);
            EXPECT_FALSE(a.hasExplanation);
            EXPECT_FALSE(a.hasCancelButton || a.hasOtherButton);
        }
    }
    // Nothing was written where the path was refused or the record invalid.
    EXPECT_FALSE(fs::exists(folder.path() + "/a.qvz"));
}

TEST_F(SettingsChoosersTest, MessagesAreLookedUpInTheApplicationAndShownAsTheyAre) {
    // A translation is shown as written, never used as a format.
    const std::string translated = "Kein g\xc3\xbcltiger Datensatz (%@ %d %s).";
    // The translation is keyed by the English message text.
    cs::setMainBundleTranslation(kNoValidRecord, translated);
    cs::ChooserAnswer answer = Choose(folder.path() + "/x.qvz");
    answer.validRecord = false;
    Press("Load", answer);
    // The shown text must match the translation byte for byte, its %@, %d and %s included.
    EXPECT_EQ(cs::alertTexts(), std::vector<std::string>{translated});
}

TEST_F(SettingsChoosersTest, WithoutAnAlertTheMessageGoesToStandardError) {
    // With alert creation failing, the fixed line "Cannot create alert!" goes to standard error,
    // not the message itself.
    cs::failAlertCreation(true);
    cs::ChooserAnswer answer = Choose(folder.path() + "/x.qvz");
    answer.validRecord = false;
    ::testing::internal::CaptureStderr();
    Press("Load", answer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot create alert!\n");
    // No alert is captured in this path.
    EXPECT_TRUE(cs::alerts().empty());
}

}  // namespace
