// The codes that the host and the module exchange beside the entry list: the answers
// of the host's message boxes and dialog, the platform's missing-entry box buttons,
// the install notice's profile value and the interface version. Read by the module,
// the simulated host, the runner, the bench and the tests; constants only, so it
// builds with any C++20 compiler.
#pragma once

namespace hostcode {

// The host's plug-in interface version that the module is written for.
inline constexpr int kInterfaceVersion = 112;

// The host's message-box and dialog results; compared as 16-bit values.
inline constexpr int kOkButton = 20481;      // 0x5001: the options dialog's OK
inline constexpr int kAnswerYes = 20482;     // 0x5002: "Tak" to a question
inline constexpr int kAnswerNo = 20483;      // 0x5003: "Nie", the declined answer
inline constexpr int kDialogEscape = 20507;  // 0x501B: the user left a dialog with Esc

// The host's message-box flags of a question with the answers "Tak" and "Nie".
inline constexpr int kQuestionFlags = 0x20006;

// The platform message box's buttons of the missing-entry box (IDABORT, IDRETRY,
// IDIGNORE).
inline constexpr int kAbortButton = 3;
inline constexpr int kRetryButton = 4;
inline constexpr int kIgnoreButton = 5;

// The install notice's flag in the host's profile.
inline constexpr char kProfileSection[] = "RaportVelmora";
inline constexpr char kProfileKey[] = "Pytaj";

}  // namespace hostcode
