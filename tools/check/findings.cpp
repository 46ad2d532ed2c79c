// The table of finding kinds and the sentences made from it (see findings.h).
#include "tools/check/findings.h"

#include <cstring>

#include "tools/check/host_text.h"

namespace exportcheck {

namespace {

// Each kind's fields, ended by an empty entry (a kind may have none).
namespace specs {
// The stringized name is what lets a field be found by name at run time, and k##type turns a row's
// INT into FieldType::kINT, so each type word used in the list needs an enumerator of that
// spelling. The trailing comma separates the entries, since the rows write their F(...) with none
// between them.
#define F(type, name) FieldSpec{#name, FieldType::k##type},
// The row badSign becomes an array of two entries: its field and the empty one. The empty entry
// also keeps the array legal for a row without fields, such as recordType, as C++ has no arrays of
// length zero.
#define FINDING(code, severity, fields, sentence, polish) \
    constexpr FieldSpec code[] = {fields FieldSpec{nullptr, FieldType::kINT}};
#include "tools/check/finding_list.h"
#undef FINDING
#undef F
}  // namespace specs

// The list writes severities as bare words; k##severity in the table below pastes them into these
// names.
constexpr Severity kDAMAGE = Severity::kDamage;
constexpr Severity kWARNING = Severity::kWarning;
constexpr Severity kNOTE = Severity::kNote;

// The entries stand in the order of the list's rows, and InfoOf indexes them by the Kind's value,
// so the enumeration has to keep that same order. The - 1 leaves the empty end entry out of
// fieldCount: badSign has 2 - 1 = 1 field, recordType 1 - 1 = 0.
constexpr KindInfo kKinds[] = {
#define F(type, name)
#define FINDING(code, severity, fields, sentence, polish) \
    {#code, k##severity, specs::code, sizeof(specs::code) / sizeof(specs::code[0]) - 1, sentence, polish},
#include "tools/check/finding_list.h"
#undef FINDING
#undef F
};

// The place of a field in its kind's row; fieldCount when it has none of that name.
size_t FieldIndex(const KindInfo& info, const char* name) {
    for (size_t i = 0; i < info.fieldCount; ++i) {
        if (strcmp(info.fields[i].name, name) == 0) return i;
    }
    // Callers compare the result with the number of values a finding holds, so an unknown name
    // fails the same test as a value that is absent.
    return info.fieldCount;
}

// The Polish of the English texts that the check puts into fields: whole values,
// parts of a value, and a value's beginning.
struct Phrase {
    const char* english;
    const char* polish;
};
// Matched only against the complete text, so short words such as "date" are not replaced inside a
// longer value.
constexpr Phrase kWholeValues[] = {
    {"quantity", /* ilość */ "ilo\xC5\x9B\xC4\x87"},
    {"amount", /* kwota */ "kwota"},
    {"document number", /* numer dokumentu */ "numer dokumentu"},
    {"document date", /* data dokumentu */ "data dokumentu"},
    {"stock", /* stan */ "stan"},
    {"date", /* data */ "data"},
    {"EanOnly is 0", /* EanOnly wynosi 0 */ "EanOnly wynosi 0"},
    {"EanOnly not known", /* EanOnly nieznane */ "EanOnly nieznane"},
    {"no such folder", /* nie ma takiego folderu */ "nie ma takiego folderu"},
    {"not a folder", /* to nie folder */ "to nie folder"},
    {"not a file", /* to nie plik */ "to nie plik"},
    {"neither SALES.TXT nor INVENTORY.TXT, in the folder or in its VELMORA folder",
     /* ani SALES.TXT, ani INVENTORY.TXT, ani w folderze, ani w jego folderze VELMORA */
     "ani SALES.TXT, ani INVENTORY.TXT, ani w folderze, ani w jego folderze VELMORA"},
    {"no delivery folder in the shop's folder",
     /* brak folderu dostawy w folderze sklepu */ "brak folderu dostawy w folderze sklepu"},
};
// Replaced wherever they occur in a value. A literal is split where a letter that is also a hex
// digit follows an escape: in "\xBC" "e" the e would otherwise be read as part of the escape.
constexpr Phrase kValueParts[] = {
    {"these deliveries cannot confirm",
     /* te dostawy nie mogą tego potwierdzić */ "te dostawy nie mog\xC4\x85 tego potwierdzi\xC4\x87"},
    {"this file alone cannot confirm",
     /* sam ten plik nie może tego potwierdzić */ "sam ten plik nie mo\xC5\xBC"
                                                  "e tego potwierdzi\xC4\x87"},
    {" (0: a first run, or the options file was zeroed)",
     /*  (0: pierwszy przebieg albo wyzerowany plik opcji) */ " (0: pierwszy przebieg albo wyzerowany plik "
                                                              "opcji)"},
};
// The space at each end belongs to the match, and what follows it (a number, a reason) is kept as
// it is.
constexpr Phrase kValueBeginnings[] = {
    {"deliveries ", /* dostawy  */ "dostawy "},
    {"delivery ", /* dostawa  */ "dostawa "},
    {"cannot be opened: ", /* nie można otworzyć:  */ "nie mo\xC5\xBCna otworzy\xC4\x87: "},
    {"the shop's folder cannot be listed: ", /* nie można odczytać listy folderu sklepu:  */
     "nie mo\xC5\xBCna odczyta\xC4\x87 listy folderu sklepu: "},
};

// A list cut to its first `maxItems` items, the rest counted.
std::string Capped(const std::string& list, size_t maxItems, Language language) {
    // Where the next item begins. For "a, b, c, d" and maxItems 2 it moves to 3 and then 6, which
    // gives "a, b, ... and 2 more".
    size_t at = 0;
    for (size_t items = 0; items < maxItems; ++items) {
        at = list.find(", ", at);
        // Too few separators means that the list has at most maxItems items, so it is returned
        // whole.
        if (at == std::string::npos) return list;
        at += 2;
    }
    // Starts at 1 for the item that begins at `at`; each separator after it adds one more.
    size_t more = 1;
    for (size_t i = list.find(", ", at); i != std::string::npos; i = list.find(", ", i + 2)) ++more;
    return list.substr(0, at) + (language == Language::kPolish ? "... i jeszcze " + std::to_string(more)
                                                               : "... and " + std::to_string(more) + " more");
}

// One value as the text report prints it.
std::string Printed(const FieldSpec& spec, const FieldValue& value, const std::vector<std::string>& folders,
                    size_t maxItems, Language language) {
    // The kind of value held decides first and the field's type only refines it: a number is
    // padded, named as a delivery or printed plainly.
    if (const int64_t* n = std::get_if<int64_t>(&value)) {
        switch (spec.type) {
            case FieldType::kNUM:
                return NumberText(*n);
            case FieldType::kDELIVERY:
                return DeliveryName(static_cast<int>(*n), folders, language);
            default:
                return std::to_string(*n);
        }
    }
    // Host text is quoted before any translation is tried, so a value from an export file is never
    // taken for one of the check's own phrases.
    if (spec.type == FieldType::kHOST) return Quoted(std::get<std::string>(value));
    const std::string text =
        language == Language::kPolish ? PolishOf(std::get<std::string>(value)) : std::get<std::string>(value);
    // The cut comes after the translation, because a phrase is only recognized while the text is
    // complete. A maxItems of 0 leaves the list uncut.
    if (spec.type == FieldType::kLIST && maxItems > 0) return Capped(text, maxItems, language);
    return text;
}

}  // namespace

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::kDamage:
            return "damage";
        case Severity::kWarning:
            return "warning";
        default:
            return "note";
    }
}

const KindInfo& InfoOf(Kind kind) { return kKinds[static_cast<size_t>(kind)]; }

// Built on the first call and kept for the rest of the program, so the reference stays valid.
const std::vector<Kind>& AllKinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> all;
        for (size_t i = 0; i < sizeof(kKinds) / sizeof(kKinds[0]); ++i) all.push_back(static_cast<Kind>(i));
        return all;
    }();
    return kinds;
}

// Gives 0 for an unknown name, an absent value or a text value, which a caller cannot tell from a
// stored 0.
int64_t Finding::Number(const char* name) const {
    const size_t i = FieldIndex(InfoOf(kind), name);
    if (i >= values.size()) return 0;
    const int64_t* n = std::get_if<int64_t>(&values[i]);
    return n != nullptr ? *n : 0;
}

std::string Finding::Text(const char* name) const {
    const size_t i = FieldIndex(InfoOf(kind), name);
    if (i >= values.size()) return "";
    const std::string* text = std::get_if<std::string>(&values[i]);
    return text != nullptr ? *text : "";
}

void MarkUnreadable(std::vector<Finding>* findings, std::string reason, int delivery) {
    findings->push_back(At(Make(findingfields::unreadable{.reason = std::move(reason)}), delivery, ""));
}

// The pointer leads into the vector's own finding, so it holds only until that vector is changed
// or destroyed. With several such findings the first one counts; values[0] is the row's only
// field, the reason.
const std::string* UnreadableReason(const std::vector<Finding>& findings) {
    for (const Finding& finding : findings) {
        if (finding.kind == Kind::unreadable) return std::get_if<std::string>(&finding.values[0]);
    }
    return nullptr;
}

// A whole-value match ends the work at once. Otherwise the parts are replaced first and then at
// most one beginning, so "deliveries 1, 2" becomes "dostawy 1, 2". Text that matches nothing comes
// back unchanged.
std::string PolishOf(const std::string& text) {
    for (const Phrase& phrase : kWholeValues) {
        if (text == phrase.english) return phrase.polish;
    }
    std::string out = text;
    for (const Phrase& phrase : kValueParts) {
        // The search goes on behind the inserted Polish, so replaced text is not scanned again.
        for (size_t at = out.find(phrase.english); at != std::string::npos;
             at = out.find(phrase.english, at + strlen(phrase.polish))) {
            out.replace(at, strlen(phrase.english), phrase.polish);
        }
    }
    for (const Phrase& phrase : kValueBeginnings) {
        if (out.rfind(phrase.english, 0) == 0) return phrase.polish + out.substr(strlen(phrase.english));
    }
    return out;
}

// The index counts from 1: with folders A and B, 2 gives "delivery 2 (B)". An index outside the
// folders gives the number alone.
std::string DeliveryName(int index, const std::vector<std::string>& folders, Language language) {
    std::string name = (language == Language::kPolish ? "dostawa " : "delivery ") + std::to_string(index);
    if (index >= 1 && static_cast<size_t>(index) <= folders.size()) {
        name += " (" + folders[static_cast<size_t>(index - 1)] + ")";
    }
    return name;
}

// The finding's own delivery wins. Without one, the field named "later" is preferred even where
// "earlier" stands before it, as in periodOverlap; failing that, the first delivery field is
// taken, and 0 means that there is none.
int SubjectDelivery(const Finding& finding) {
    if (finding.delivery > 0) return finding.delivery;
    const KindInfo& info = InfoOf(finding.kind);
    int first = 0;
    for (size_t i = 0; i < info.fieldCount && i < finding.values.size(); ++i) {
        if (info.fields[i].type != FieldType::kDELIVERY) continue;
        const int index = static_cast<int>(std::get<int64_t>(finding.values[i]));
        if (strcmp(info.fields[i].name, "later") == 0) return index;
        if (first == 0) first = index;
    }
    return first;
}

std::string FolderOf(int index, const std::vector<std::string>& folders) {
    return index >= 1 && static_cast<size_t>(index) <= folders.size()
               ? folders[static_cast<size_t>(index - 1)]
               : "";
}

std::string Sentence(const Finding& finding, const std::vector<std::string>& folders, size_t maxItems,
                     Language language) {
    const KindInfo& info = InfoOf(finding.kind);
    std::string out;
    // The loop has no step of its own: each pass moves `at` past one plain byte or one whole
    // placeholder.
    for (const char* at = language == Language::kPolish ? info.polish : info.sentence; *at != '\0';) {
        const char* close = *at == '{' ? strchr(at, '}') : nullptr;
        // Plain bytes, and a brace that is never closed, are copied as they are, so UTF-8 letters
        // pass through byte by byte.
        if (close == nullptr) {
            out += *at++;
            continue;
        }
        const std::string name(at + 1, close);
        at = close + 1;
        // These two are members of the finding, not fields of its row, so they are handled before
        // the field lookup.
        if (name == "line" || name == "column") {
            out += std::to_string(name == "line" ? finding.line : finding.column);
            continue;
        }
        const size_t tilde = name.find('~');
        const std::string first = name.substr(0, tilde);
        const size_t i = FieldIndex(info, first.c_str());
        // A placeholder without a value is left out of the sentence without any sign.
        if (i >= finding.values.size()) continue;
        out += Printed(info.fields[i], finding.values[i], folders, maxItems, language);
        if (tilde == std::string::npos) continue;
        const size_t j = FieldIndex(info, name.substr(tilde + 1).c_str());
        // A range with equal ends is printed once: missingFirst 7 and missingLast 9 give "00000007
        // to 00000009", but 7 and 7 give "00000007".
        if (j < finding.values.size() && finding.values[j] != finding.values[i]) {
            out += (language == Language::kPolish ? " do " : " to ") +
                   Printed(info.fields[j], finding.values[j], folders, maxItems, language);
        }
    }
    return out;
}

}  // namespace exportcheck
