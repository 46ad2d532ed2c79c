// A shop's history judged from what the database holds: every delivery rebuilt as
// the checker's own result (its files' numbers, runs, dates, documents and JBA
// numbers), judged by the checker's own CheckHistory, and the findings across the
// deliveries written back in place of the last judgement, with every delivery's status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/check/delivery_check.h"
#include "tools/check/history_check.h"
#include "tools/desk/database.h"

namespace desk {

// A delivery's status as the desk names it.
inline constexpr char kClean[] = "clean";
inline constexpr char kWarning[] = "warning";
inline constexpr char kDamaged[] = "damaged";
inline constexpr char kAccepted[] = "accepted";
inline constexpr char kUnreadable[] = "unreadable";

// The acceptances that the desk holds.
exportcheck::Acceptance StoredAcceptance(Database& db);

// Judges the shop's whole history again and stores the result (inside the caller's
// transaction).
void JudgeShop(Database& db, int64_t shopId, const std::string& shopName,
               const exportcheck::Acceptance& acceptance);

// The fields of a finding as a JSON object; fields naming a delivery by its place
// give its folder's name from `folders` (null for none).
std::string FieldsJson(const exportcheck::Finding& finding, const std::vector<std::string>& folders);

// Writes the findings of one shop, whose deliveries are `folders` in their order.
class FindingWriter {
  public:
    FindingWriter(Database& db, int64_t shopId, const std::string& shopName,
                  std::vector<std::string> folders);
    void Write(const exportcheck::Finding& finding, const std::string& origin, const std::string& weighsOn,
               int64_t seq, int64_t order);
    // A delivery's own finding, of its files alone: named by its folder.
    void WriteOwn(const exportcheck::Finding& finding, const std::string& folder, int64_t seq, int64_t order);

  private:
    void Insert(const exportcheck::Finding& finding, const std::string& delivery, const std::string& origin,
                const std::string& weighsOn, int64_t seq, int64_t order);
    std::unique_ptr<Statement> insert_;
    int64_t shopId_;
    std::vector<std::string> folders_;
    std::vector<std::string> named_;  // shop/folder, as the sentences name them
};

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);

}  // namespace desk
