// The dialog layer with the automatic presenter: dialog results, controls, the default answers
// and the script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OsTestSupport.h"

#include "platform/dialog/Dialog.h"
#include "platform/dialog/DialogAutomation.h"
#include "platform/dialog/DialogObserver.h"
#include "platform/dialog/DialogTemplate.h"

namespace {

// What the test procedures saw, and how they answer.
struct ProcedureLog {
    // Entries take three forms, in the order things happened: "106 init 42" (template, lParam),
    // "106 command 1/0" (template, control id, notification code) and "nested 2" (result of the
    // inner dialog).
    std::vector<std::string> events;
    // Makes the procedure end the dialog with 77 while it is still handling WM_INITDIALOG. The OK
    // and Cancel answers give 1 and 2, so 77 can only come from here.
    bool endInInit = false;
    // The command is still recorded when this is set; only the EndDialog call is skipped. The same
    // holds for ignoreCancel.
    bool ignoreOk = false;
    bool ignoreCancel = false;
    // Set at each WM_INITDIALOG and kept after the dialog closes, which gives the tests a stale
    // handle to try. A nested dialog overwrites its owner's handle.
    plat::DialogHandle last = nullptr;
};
// Shared by the test bodies and the procedure, which is passed as a plain function and so has no
// captured state. Nested dialogs write to the same log, so their events interleave in call order.
ProcedureLog g_log;

// Serves as the procedure of each dialog opened here and tells them apart by template id. It
// returns 1 for the two messages it handles and 0 for the others.
intptr_t RecordingProc(plat::DialogHandle dialog, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    const int templateId = plat::DialogTemplateId(dialog);
    if (message == plat::WM_INITDIALOG) {
        g_log.last = dialog;
        // lParam is the last argument given to DialogBoxParam: opening the launch dialog with 42
        // records "106 init 42".
        g_log.events.push_back(std::to_string(templateId) + " init " + std::to_string(lParam));
        if (g_log.endInInit) plat::EndDialog(dialog, 77);
        return 1;
    }
    if (message != plat::WM_COMMAND) return 0;
    const int id = plat::CommandId(wParam);
    // Recorded before the command is acted on, so an ignored OK still shows up and a click that
    // opens a nested dialog comes before that dialog's events.
    g_log.events.push_back(std::to_string(templateId) + " command " + std::to_string(id) + "/" +
                           std::to_string(plat::CommandCode(wParam)));
    if (id == plat::IDOK && !g_log.ignoreOk) plat::EndDialog(dialog, 1);
    if (id == plat::IDCANCEL && !g_log.ignoreCancel) plat::EndDialog(dialog, 2);
    // The launch dialog's Settings button opens the settings dialog over it.
    if (templateId == plat::kLaunchDialog && id == 1029) {
        // DialogBoxParam returns only once the settings dialog has ended, so the inner events are
        // already in the log when the "nested" entry is added. The 5 arrives as lParam and is seen
        // as "108 init 5".
        g_log.events.push_back("nested " + std::to_string(plat::DialogBoxParam(plat::kSettingsDialog, dialog, RecordingProc, 5)));
    }
    return 1;
}

class DialogLayer : public testing::Test {
protected:
    // Presenter, hook, script and message log are state outside the fixture, so each test starts
    // by resetting them. Taking the message log here throws away what earlier code left in it.
    void SetUp() override {
        g_log = ProcedureLog{};
        plat::SetDialogPresenter(plat::DialogPresenterKind::Automatic);
        plat::SetDialogShownHook({});
        plat::SetDialogScript("");
        plat::TakeDialogMessageLog();
    }
    // Hooks set by the tests may capture local variables by reference, so they must be gone before
    // another dialog is opened.
    void TearDown() override {
        plat::SetDialogObserver(nullptr);
        plat::SetDialogShownHook({});
        plat::SetDialogScript("");
        plat::SetDialogPresenter(std::nullopt);
    }
};

TEST_F(DialogLayer, ResultsOfDialogBoxParam) {
    plat::WindowClass windowClass;
    windowClass.name = "DialogOwnerClass";
    windowClass.procedure = plat::DefWindowProc;
    plat::RegisterClass(windowClass);
    // Created and destroyed at once to get a handle that is not null but no longer names a window.
    plat::WindowHandle gone = plat::CreateWindow(0, "DialogOwnerClass", "Owner", 0, 0, 0, 100, 100);
    ASSERT_NE(gone, nullptr);
    plat::DestroyWindow(gone);

    // Two kinds of failure are told apart: an unknown template or a null procedure gives -1, a
    // dead owner gives 0. The owner may be a window or a dialog, so the cast says which kind of
    // null is meant.
    EXPECT_EQ(plat::DialogBoxParam(999, static_cast<plat::WindowHandle>(nullptr), RecordingProc, 0), -1);
    EXPECT_EQ(plat::DialogBoxParam(plat::kLaunchDialog, static_cast<plat::WindowHandle>(nullptr), nullptr, 0), -1);
    EXPECT_EQ(plat::DialogBoxParam(plat::kLaunchDialog, gone, RecordingProc, 0), 0);
    EXPECT_TRUE(g_log.events.empty());

    // Accepted as the player would: OK.
    EXPECT_EQ(plat::DialogBoxParam(plat::kLaunchDialog, static_cast<plat::WindowHandle>(nullptr), RecordingProc, 42), 1);
    EXPECT_EQ(g_log.events, (std::vector<std::string>{"106 init 42", "106 command 1/0"}));
    // The closed dialog's handle no longer works, and cannot own a dialog.
    EXPECT_FALSE(plat::IsDialog(g_log.last));
    EXPECT_EQ(plat::GetDlgItem(g_log.last, 1), nullptr);
    EXPECT_EQ(plat::DialogBoxParam(plat::kSettingsDialog, g_log.last, RecordingProc, 0), 0);

    // Ended during WM_INITDIALOG: never shown.
    g_log = ProcedureLog{};
    g_log.endInInit = true;
    int shown = 0;
    // The counter is captured by reference and must stay at 0, because the hook is for dialogs
    // that are really shown.
    plat::SetDialogShownHook([&shown](plat::DialogHandle) { ++shown; });
    EXPECT_EQ(plat::DialogBoxParam(plat::kLaunchDialog, static_cast<plat::WindowHandle>(nullptr), RecordingProc, 0), 77);
    EXPECT_EQ(shown, 0);
    // There is no command entry: a dialog that ended during initialisation is not sent the
    // automatic OK.
    EXPECT_EQ(g_log.events, std::vector<std::string>{"106 init 0"});
}

TEST_F(DialogLayer, UnansweredDialogsAreCancelledThenClosed) {
    struct Case {
        bool ignoreOk;
        bool ignoreCancel;
        // In the last row the procedure refuses both answers, so the 2 cannot come from its own
        // EndDialog; the dialog is closed from outside with the Cancel result.
        intptr_t result;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {false, false, 1, {"107 init 0", "107 command 1/0"}},
        {true, false, 2, {"107 init 0", "107 command 1/0", "107 command 2/0"}},
        {true, true, 2, {"107 init 0", "107 command 1/0", "107 command 2/0"}},
    };
    for (const Case& c : cases) {
        // Events accumulate, so each case needs a fresh log before its flags are set.
        g_log = ProcedureLog{};
        g_log.ignoreOk = c.ignoreOk;
        g_log.ignoreCancel = c.ignoreCancel;
        testing::internal::CaptureStderr();
        EXPECT_EQ(plat::DialogBoxParam(plat::kAdvancedSettingsDialog, static_cast<plat::WindowHandle>(nullptr),
                                       RecordingProc, 0),
                  c.result);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_log.events, c.events);
        // Compares two booleans, so the message is required when OK was ignored and forbidden when
        // it was not.
        EXPECT_EQ(errors.find("stayed open after OK") != std::string::npos, c.ignoreOk);
        EXPECT_EQ(errors.find("stayed open after Cancel") != std::string::npos, c.ignoreCancel);
    }
}

TEST_F(DialogLayer, ControlsKeepTheirStateAndRefuseWhatTheyCannotDo) {
    // The hook runs while the dialog is open and before the default OK, so the controls can be
    // worked on here. Its expectations count toward the test as usual.
    plat::SetDialogShownHook([](plat::DialogHandle dialog) {
        plat::ControlHandle devices = plat::GetDlgItem(dialog, 1018);  // sorted
        plat::ControlHandle sizes = plat::GetDlgItem(dialog, 1020);    // in the order added
        // The sorted list ignores case. "beta" goes in at 0 and is selected, "Alpha" pushes it to
        // 1, "BETA" lands behind its equal at 2 and "gamma" at 3, so the selection reads 1
        // afterwards.
        EXPECT_EQ(plat::ComboAddString(devices, "beta"), 0);
        EXPECT_EQ(plat::ComboSetCurSel(devices, 0), 0);
        EXPECT_EQ(plat::ComboAddString(devices, "Alpha"), 0);
        EXPECT_EQ(plat::ComboAddString(devices, "BETA"), 2);  // after the equal text
        EXPECT_EQ(plat::ComboAddString(devices, "gamma"), 3);
        EXPECT_EQ(plat::ComboGetCurSel(devices), 1) << "the selection stays on its entry";
        EXPECT_EQ(plat::ComboSetItemData(devices, 2, 0x20001), 0);
        EXPECT_EQ(plat::ComboGetItemData(devices, 2), 0x20001);
        // Four entries have indexes 0 to 3, so 4 is the first one out of range, and -1 is refused
        // as well.
        EXPECT_EQ(plat::ComboGetItemData(devices, 4), plat::CB_ERR);
        EXPECT_EQ(plat::ComboSetItemData(devices, -1, 5), plat::CB_ERR);
        EXPECT_EQ(plat::ComboSetCurSel(devices, 9), plat::CB_ERR);
        EXPECT_EQ(plat::ComboGetCurSel(devices), plat::CB_ERR) << "out of range clears the selection";
        EXPECT_EQ(plat::ComboAddString(sizes, "800x600"), 0);
        EXPECT_EQ(plat::ComboAddString(sizes, "640x480"), 1);
        // Selected first so that the CB_ERR below proves that the reset dropped the selection
        // along with the entries.
        plat::ComboSetCurSel(sizes, 1);
        plat::ComboResetContent(sizes);
        EXPECT_EQ(plat::ComboGetCount(sizes), 0);
        EXPECT_EQ(plat::ComboGetCurSel(sizes), plat::CB_ERR);

        // Lists, labels and buttons are no check boxes; a button is no list.
        EXPECT_FALSE(plat::CheckDlgButton(dialog, 1018, plat::BST_CHECKED));
        EXPECT_EQ(plat::ComboAddString(plat::GetDlgItem(dialog, 1034), "x"), plat::CB_ERR);
        EXPECT_EQ(plat::GetDlgItem(dialog, 4242), nullptr);

        // The player cannot use hidden or disabled controls.
        plat::ShowWindow(plat::GetDlgItem(dialog, 1017), plat::SW_HIDE);
        plat::EnableWindow(plat::GetDlgItem(dialog, 1034), false);
        EXPECT_FALSE(plat::ClickDialogControl(dialog, 1017));
        EXPECT_FALSE(plat::ClickDialogControl(dialog, 1034));
        EXPECT_FALSE(plat::ClickDialogControl(dialog, 1035)) << "a label";
        EXPECT_FALSE(plat::SelectDialogEntry(dialog, 1018, 4));
        // Acting as the player notifies the procedure, recorded as 1018/1. The ComboSetCurSel
        // calls above change the selection without leaving an event.
        EXPECT_TRUE(plat::SelectDialogEntryText(dialog, 1018, "gamma"));
        EXPECT_EQ(plat::ShownControlText(dialog, 1018), "gamma");
        EXPECT_TRUE(plat::ClickDialogControl(dialog, 1025));
        EXPECT_EQ(plat::IsDlgButtonChecked(dialog, 1025), plat::BST_CHECKED);
    });
    EXPECT_EQ(plat::DialogBoxParam(plat::kSettingsDialog, static_cast<plat::DialogHandle>(nullptr), RecordingProc, 0), 1);
    // The refused clicks on 1017, 1034 and 1035 and the refused selection of entry 4 appear
    // nowhere in the list.
    EXPECT_EQ(g_log.events, (std::vector<std::string>{"108 init 0", "108 command 1018/1", "108 command 1025/0",
                                                      "108 command 1/0"}));
}

TEST_F(DialogLayer, ScriptStepsWaitForTheirDialog) {
    testing::internal::CaptureStderr();
    // The result is false because two lines are malformed, yet the good lines are kept and run.
    EXPECT_FALSE(plat::SetDialogScript("# launch, then settings over it\n"
                                       "106 click 1029\n"
                                       "108 check 1025 1\n"
                                       "108 check 1025 1\n"
                                       "108 bogus 3\n"
                                       "108 select 1018\n"
                                       "108 cancel\n"
                                       "\n"
                                       "106 ok\n"
                                       "107 ok\n"));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("line 5"), std::string::npos) << errors;
    EXPECT_NE(errors.find("line 6"), std::string::npos) << errors;
    // Ten lines less the comment, the blank one and the two bad ones leave six steps.
    EXPECT_EQ(plat::PendingDialogScriptSteps(), 6u);

    EXPECT_EQ(plat::DialogBoxParam(plat::kLaunchDialog, static_cast<plat::WindowHandle>(nullptr), RecordingProc, 0), 1);
    // Two "check 1025 1" steps give a single 1025/0 event, since the second finds the box already
    // checked. "106 ok" waits until the settings dialog is cancelled, hence "nested 2" before the
    // last command.
    EXPECT_EQ(g_log.events, (std::vector<std::string>{"106 init 0", "106 command 1029/0", "108 init 5",
                                                      "108 command 1025/0", "108 command 2/0", "nested 2",
                                                      "106 command 1/0"}));
    // The step for a dialog that never opened is still waiting.
    EXPECT_EQ(plat::PendingDialogScriptSteps(), 1u);
}

TEST_F(DialogLayer, MessageBoxesOverDialogsAreLogged) {
    plat::SetDialogShownHook([](plat::DialogHandle dialog) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(plat::MessageBox(dialog, "Resolution setting is invalid", "Ostwick Settings Error", plat::MB_OK), plat::IDOK);
        // A yes/no box is answered with Yes. With an empty caption the logged line is the bare
        // text, without the ": " separator.
        EXPECT_EQ(plat::MessageBox(dialog, "Sure?", "", plat::MB_YESNO), plat::IDYES);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ostwick Settings Error: Resolution setting is invalid\nSure?\n");
    });
    plat::DialogBoxParam(plat::kGameSetupDialog, static_cast<plat::WindowHandle>(nullptr), RecordingProc, 0);
    EXPECT_EQ(plat::TakeDialogMessageLog(),
              (std::vector<std::string>{"Ostwick Settings Error: Resolution setting is invalid", "Sure?"}));
    // Taking the log also empties it.
    EXPECT_TRUE(plat::TakeDialogMessageLog().empty());
}

// What the observer saw of each dialog through its table of calls.
std::vector<std::string> g_observed;

// Builds one line per event. Only the launch dialog's shown event goes on to search and change
// controls; the rest are stored as they are.
void RecordingObserver(const OstwickDialogCalls* calls, OstwickDialog* dialog, int event) {
    std::string seen = std::to_string(calls->templateId(dialog)) + (event == OSTWICK_DIALOG_SHOWN ? " shown " : " closed ") +
                       calls->dialogClass(dialog) + " \"" + calls->caption(dialog) + "\"";
    if (event != OSTWICK_DIALOG_SHOWN || calls->templateId(dialog) != plat::kLaunchDialog) {
        g_observed.push_back(seen);
        return;
    }
    // Classes match without regard to case, texts exactly; a null class or text matches any.
    OstwickControl* ok = calls->findControl(dialog, "BUTTON", "OK");
    seen += std::string(" ok:") + calls->controlText(ok);
    seen += std::string(" ok-lower:") + (calls->findControl(dialog, "Button", "ok") != nullptr ? "found" : "none");
    seen += std::string(" combo:") + (calls->findControl(dialog, "ComboBox", nullptr) != nullptr ? "found" : "none");
    // The text of a control is not compared here, so the launch dialog's Static with an empty text
    // is found and the flag prints as 1.
    seen += std::string(" first-static:") + std::to_string(calls->findControl(dialog, "static", nullptr) != nullptr);
    seen += std::string(" any-cancel:") + calls->controlText(calls->findControl(dialog, nullptr, "Cancel"));
    // The caption was copied into the line above before this change. The test hook and the closed
    // event both see the new one.
    calls->setCaption(dialog, "Titel");
    // Holds a quote, a backslash and a line break, the characters that the log file has to escape
    // to keep a dialog on one line.
    calls->setControlText(ok, "Gut \"so\"\\\njetzt");
    // Raises the redraw count of OK to the 1 that the test hook expects; setting the text alone
    // does not add to it.
    calls->redrawControl(ok);
    // A null handle does nothing.
    seen += " null:" + std::to_string(calls->templateId(nullptr)) + calls->caption(nullptr) + calls->controlText(nullptr) +
            std::to_string(calls->setCaption(nullptr, "x") + calls->setControlText(nullptr, "x") + calls->redrawControl(nullptr)) +
            (calls->findControl(nullptr, "Button", "OK") == nullptr ? "" : "found");
    // For null handles the template id is 0, both texts are empty, the three changes sum to 0 and
    // the search finds nothing, so the line ends in "null:00".
    g_observed.push_back(seen);
}

TEST_F(DialogLayer, TheObserverSeesEachDialogShownAndClosedAndTheLogShowsWhatItLeft) {
    // The process id keeps test processes running at the same time from sharing a log file.
    const std::string log = (std::filesystem::temp_directory_path() / ("ostwick-dialogs-" + std::to_string(getpid()) + ".log")).string();
    std::filesystem::remove(log);
    ostest::ScopedEnv logVariable("OSTWICK_DIALOG_LOG", log);
    // The fixture does not reset this list, so the test does it before installing the observer.
    g_observed.clear();
    plat::SetDialogObserver(RecordingObserver);
    std::vector<std::string> hooked;
    // The test hook runs after the observer.
    plat::SetDialogShownHook([&](plat::DialogHandle dialog) {
        hooked.push_back(plat::GetWindowText(dialog));
        if (plat::DialogTemplateId(dialog) == plat::kLaunchDialog) {
            EXPECT_EQ(plat::ControlRedrawCount(dialog, plat::IDOK), 1);
            EXPECT_EQ(plat::ControlRedrawCount(dialog, plat::IDCANCEL), 0);
        }
    });
    plat::SetDialogScript("106 click 1029\n108 cancel\n106 cancel\n");
    g_log.endInInit = false;
    EXPECT_EQ(plat::DialogBoxParam(plat::kLaunchDialog, static_cast<plat::WindowHandle>(nullptr), RecordingProc, 0), 2);
    // A dialog ended before it was shown is neither shown nor closed to the observer.
    g_log.endInInit = true;
    EXPECT_EQ(plat::DialogBoxParam(plat::kAdvancedSettingsDialog, static_cast<plat::WindowHandle>(nullptr), RecordingProc, 0), 77);
    plat::SetDialogObserver(nullptr);

    // Closing runs from the inside out: settings, opened over the launch dialog, closes first. The
    // advanced dialog that ended with 77 is absent.
    EXPECT_EQ(g_observed, (std::vector<std::string>{
                              "106 shown #32770 \"Ostwick\" ok:OK ok-lower:none combo:none first-static:1 any-cancel:Cancel null:00",
                              "108 shown #32770 \"Settings\"", "108 closed #32770 \"Settings\"", "106 closed #32770 \"Titel\""}));
    EXPECT_EQ(hooked, (std::vector<std::string>{"Titel", "Settings"}));

    std::ifstream file(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    const std::string launch = "106 \"Titel\" | 1042 Static \"\" | 1 Button \"Gut \\\"so\\\"\\\\\\njetzt\" | "
                               "1029 Button \"&Settings...\" | 2 Button \"Cancel\"";
    // One line for each shown and closed event of the two dialogs; the dialog ended during
    // initialisation adds none.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "shown " + launch);
    // rfind with position 0 can match only at the start, so this checks the beginning of the line
    // and leaves the remaining controls open.
    EXPECT_EQ(lines[1].rfind("shown 108 \"Settings\" | 1035 Static \"3D &Device:\" | 1018 ComboBox \"\" |", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("closed 108 ", 0), 0u) << lines[2];
    // The same text as when shown, because the observer had made its changes before the first line
    // was written and nothing altered the controls later.
    EXPECT_EQ(lines[3], "closed " + launch);
    std::filesystem::remove(log);
}

}  // namespace
