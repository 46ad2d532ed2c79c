// The host's message, text and profile services.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "contracts/polish_letters.h"
#include "hostsim/control/tarnok_control.h"
#include "hostsim/services/tarnok_services.h"

namespace {
// The message and profile services' state, back to these defaults at every reset of
// the host.
struct MessageState {
    int32_t unattended = 0;
    // What the profile service leaves in the upper 16 bits of its result: the host's
    // results count in their low 16 bits only.
    uint16_t profileResultUpperBits = 0;
};
MessageState g_state;

// The profile store: "section.key" to the value's text, kept in the host's own file.
// The file's path is a setting of the machine, not of a session: a reset removes the
// file and keeps the path.
constexpr char kHostOwnProfile[] = "TARNOK.PRF";
std::string g_profilePath = kHostOwnProfile;

// The most of the profile file that is read: a device in its place (one that is always
// full gives bytes without end) is read as far as this and no further.
constexpr std::streamsize kProfileReadLimit = 1 << 16;

std::map<std::string, std::string> LoadProfile() {
    std::map<std::string, std::string> values;
    std::ifstream file(g_profilePath, std::ios::binary);
    std::string text(static_cast<size_t>(kProfileReadLimit), '\0');
    file.read(text.data(), kProfileReadLimit);
    text.resize(static_cast<size_t>(file.gcount()));
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

void SaveProfile(const std::map<std::string, std::string>& values) {
    std::ofstream file(g_profilePath, std::ios::trunc);
    for (const auto& [name, value] : values) file << name << '=' << value << '\n';
}

std::string ProfileName(const char* section, const char* key) {
    return std::string(section != nullptr ? section : "") + "." + (key != nullptr ? key : "");
}

// The host's Mazovia to Windows-1250 conversion (Polish letters; the rest unchanged).
unsigned char ToWindows(unsigned char c) {
    const codepage::PolishLetter* letter = codepage::FromMazovia(c);
    return letter != nullptr ? letter->windows1250 : c;
}
}  // namespace

namespace tarnok {
void ResetMessages() {
    g_state = {};
    std::remove(g_profilePath.c_str());
}
}  // namespace tarnok

extern "C" {

int __attribute__((stdcall)) SimHostMessageBox(const char* caption, const char* text, int flags) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostMessageBox, 0, caption, text, flags);
    if (tarnok::RecordOnly()) return 0;
    return tarnok::ShowHostBox(caption, text, static_cast<uint32_t>(flags));
}

int __attribute__((cdecl)) SimHostMessageBoxF(const char* caption, const char* format, int flags, ...) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostMessageBoxF, 0, caption, format, flags);
    if (tarnok::RecordOnly()) return 0;
    char text[4096];
    va_list args;
    va_start(args, flags);
    vsnprintf(text, sizeof(text), format != nullptr ? format : "", args);
    va_end(args);
    return tarnok::ShowHostBox(caption, text, static_cast<uint32_t>(flags));
}

char* __attribute__((stdcall)) SimHostToWindowsText(char* dst, const char* src, int a, int b) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostToWindowsText, 0, dst, src, a, b);
    if (tarnok::RecordOnly() || dst == nullptr || src == nullptr) return dst;
    size_t i = 0;
    for (; src[i] != '\0'; ++i) dst[i] = static_cast<char>(ToWindows(static_cast<unsigned char>(src[i])));
    dst[i] = '\0';
    return dst;
}

void __attribute__((stdcall)) SimHostReserved38417() {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostReserved38417, 0);
}

int32_t* __attribute__((stdcall)) SimHostUnattendedFlag() {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostUnattendedFlag, 0);
    return &g_state.unattended;
}

// Mode 1 reads a value by scanning its text with the format into the variadic
// addresses; mode 2 writes the format's text. 0 when done, 1 otherwise, in the low 16
// bits of the result.
int __attribute__((cdecl))
SimHostProfileValue(int mode, const char* section, const char* key, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const uint32_t firstValue = va_arg(args, uint32_t);
    va_end(args);
    const tarnok::ServedCall served =
        tarnok::RecordCall(tarnok::kHostProfileValue, 0, mode, section, key, format, firstValue);
    if (tarnok::RecordOnly() || format == nullptr) return 1;
    auto values = LoadProfile();
    const std::string name = ProfileName(section, key);
    int result = 1;
    va_start(args, format);
    if (mode == 1) {
        const auto found = values.find(name);
        if (found != values.end() && vsscanf(found->second.c_str(), format, args) >= 1) result = 0;
    } else if (mode == 2) {
        char text[256];
        vsnprintf(text, sizeof(text), format, args);
        values[name] = text;
        SaveProfile(values);
        result = 0;
    }
    va_end(args);
    return static_cast<int>(static_cast<uint32_t>(result) | (uint32_t{g_state.profileResultUpperBits} << 16));
}

// Shows a host form with the text; the simulated user may change the flag.
int __attribute__((cdecl)) SimHostShowForm(int form, int32_t* flag, int zero, const char* text) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostShowForm, 0, form, flag, zero, text);
    if (tarnok::RecordOnly()) return 0;
    int32_t answer = 0;
    const bool answered = tarnok::TakeAnswer(kTarnokForm, &answer);
    if (answered && flag != nullptr) *flag = answer;
    tarnok::RecordBox(kTarnokForm, "", text, static_cast<uint32_t>(form), answered ? answer : -1);
    return 0;
}

void TarnokSetUnattended(int32_t flag) { g_state.unattended = flag; }

void TarnokSetProfileResultUpperBits(uint32_t bits) {
    g_state.profileResultUpperBits = static_cast<uint16_t>(bits);
}

void TarnokSetProfileFile(const char* path) { g_profilePath = path != nullptr ? path : kHostOwnProfile; }

int TarnokProfileRead(const char* section, const char* key, char* value, uint32_t size) {
    const auto values = LoadProfile();
    const auto found = values.find(ProfileName(section, key));
    if (found == values.end() || size == 0) return 0;
    strncpy(value, found->second.c_str(), size - 1);
    value[size - 1] = '\0';
    return 1;
}

void TarnokProfileWrite(const char* section, const char* key, const char* value) {
    auto values = LoadProfile();
    values[ProfileName(section, key)] = value != nullptr ? value : "";
    SaveProfile(values);
}

}  // extern "C"
