// velmora-check's findings: the kinds of finding_list.h as an enumeration, a table of
// their codes, severities, fields and sentences, a typed record of each kind's fields,
// and one finding as every report gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace exportcheck {

// The language of the text report's sentences; JSON and CSV keep English texts, which
// an import pipeline may match.
enum class Language { kEnglish, kPolish };

// How much a finding weighs.
enum class Severity {
    kDamage,   // data damaged, lost or sent twice: the status becomes 1
    kWarning,  // worth a look before the import; no damage by itself
    kNote,     // worth knowing
};

// "damage", "warning" or "note", as the JSON and CSV reports name a severity.
const char* SeverityName(Severity severity);

// How a field's value is kept and printed.
enum class FieldType {
    kINT,       // a plain number
    kNUM,       // a running line number: "%08d"
    kDELIVERY,  // a delivery by its place from 1: "delivery 2 (folder)"
    kTEXT,      // UTF-8 text as it is
    kLIST,      // UTF-8 text of items separated by ", "
    kHOST,      // host text: quoted, its Polish letters decoded
};

enum class Kind {
#define F(type, name)
#define FINDING(code, severity, fields, sentence, polish) code,
#include "tools/check/finding_list.h"
#undef FINDING
#undef F
};

// The typed fields of each kind: findingfields::gap{.later = 3, ...}.
namespace findingfields {
#define VELMORA_FIELD_INT int64_t
#define VELMORA_FIELD_NUM int64_t
#define VELMORA_FIELD_DELIVERY int64_t
#define VELMORA_FIELD_TEXT std::string
#define VELMORA_FIELD_LIST std::string
#define VELMORA_FIELD_HOST std::string
#define F(type, name) VELMORA_FIELD_##type name{};
#define FINDING(code, severity, fields, sentence, polish) \
    struct code {                                         \
        fields                                            \
    };
#include "tools/check/finding_list.h"
#undef FINDING
#undef F
#undef VELMORA_FIELD_INT
#undef VELMORA_FIELD_NUM
#undef VELMORA_FIELD_DELIVERY
#undef VELMORA_FIELD_TEXT
#undef VELMORA_FIELD_LIST
#undef VELMORA_FIELD_HOST
}  // namespace findingfields

// A field's value.
using FieldValue = std::variant<int64_t, std::string>;

// A field of a kind.
struct FieldSpec {
    const char* name;
    FieldType type;
};

// A kind's row of the table.
struct KindInfo {
    const char* code;
    Severity severity;
    const FieldSpec* fields;
    size_t fieldCount;
    const char* sentence;
    const char* polish;  // the same sentence in Polish, UTF-8
};

// The row of a kind.
const KindInfo& InfoOf(Kind kind);
// Every kind, in the order of the list.
const std::vector<Kind>& AllKinds();

// One finding: its kind, its place, and its fields' values in the kind's order.
struct Finding {
    Kind kind = Kind::recordType;
    int delivery = 0;    // its delivery's place from 1; 0: of the deliveries as a whole
    std::string file;    // below the delivery's folder (VELMORA/SALES.TXT, Velmora.dat), or a file's
                         // name across the deliveries (SALES.TXT); empty: of no one file
    int64_t line = 0;    // from 1; 0: the file as a whole
    int64_t column = 0;  // from 1; 0: none
    std::vector<FieldValue> values;

    Severity severity() const { return InfoOf(kind).severity; }
    const char* code() const { return InfoOf(kind).code; }
    // A field's value by its name; 0 or empty when the kind has no such field.
    int64_t Number(const char* name) const;
    std::string Text(const char* name) const;
};

// Every finding is made here. The checker's tests build the check with
// VELMORA_CHECK_RECORD_FINDINGS, so that their harness learns each kind that a test
// makes (FindingMade, defined there); the program's build records nothing.
#ifdef VELMORA_CHECK_RECORD_FINDINGS
void FindingMade(Kind kind);
#define VELMORA_FINDING_MADE(kind) FindingMade(kind)
#else
#define VELMORA_FINDING_MADE(kind)
#endif

// A finding of a kind from its typed fields.
#define F(type, name) values.emplace_back(fields.name);
#define FINDING(code, severity, fieldList, sentence, polish)                  \
    inline Finding Make([[maybe_unused]] const findingfields::code& fields) { \
        VELMORA_FINDING_MADE(Kind::code);                                     \
        Finding finding;                                                      \
        finding.kind = Kind::code;                                            \
        [[maybe_unused]] std::vector<FieldValue>& values = finding.values;    \
        fieldList return finding;                                             \
    }
#include "tools/check/finding_list.h"
#undef FINDING
#undef F

// The place of a finding.
inline Finding At(Finding finding, int delivery, std::string file, int64_t line = 0, int64_t column = 0) {
    finding.delivery = delivery;
    finding.file = std::move(file);
    finding.line = line;
    finding.column = column;
    return finding;
}

// The sentence of a finding, its fields filled in; `folders` names the deliveries by
// their place from 1. Where `maxItems` is not 0, a list names that many items and
// counts the rest.
std::string Sentence(const Finding& finding, const std::vector<std::string>& folders, size_t maxItems = 0,
                     Language language = Language::kEnglish);

// The delivery that a finding is about, by its place from 1: its own, or for one
// across the deliveries the later one it names (else the first); 0 for none.
int SubjectDelivery(const Finding& finding);

// A delivery's folder as given, by its place from 1; empty where there is none.

// Records that a folder or a file cannot be read: the one finding `unreadable`, the
// only record of it, at the end of `findings`, of the delivery at `delivery` (0: to be
// placed with the others).
void MarkUnreadable(std::vector<Finding>* findings, std::string reason, int delivery = 0);
// Why the owner of these findings cannot be read; null where it can.
const std::string* UnreadableReason(const std::vector<Finding>& findings);

std::string FolderOf(int index, const std::vector<std::string>& folders);

// "delivery 2 (folder)", or in Polish "dostawa 2 (folder)".
std::string DeliveryName(int index, const std::vector<std::string>& folders,
                         Language language = Language::kEnglish);

// The Polish of an English text that the check puts into a field (a column's name, a
// fixed reason); the text itself where there is none.
std::string PolishOf(const std::string& text);

}  // namespace exportcheck
