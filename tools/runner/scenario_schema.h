// The runner's scenario room, its schema: the reader that walks a scenario object by
// the object's table of keys (each key's name, kind, range and the store that puts the
// value in place), the words a key may take, and the check that no object gives a key
// twice, which the JSON reader itself would let pass, keeping the last.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "tools/runner/scenario.h"

namespace runner {

using Json = nlohmann::json;

// The path of the first key that an object of the JSON text gives twice, or empty.
// The text must be valid JSON.
std::string FirstDuplicateKey(const std::string& text);

// The kinds of a scenario key's value.
enum class Kind {
    kInteger,   // a whole number within low..high
    kText,      // a string of at most `high` bytes
    kIntegers,  // an array of whole numbers within low..high
    kTexts,     // an array of strings of at most `high` bytes each
    kObject,    // an object, read by its own table
    kObjects,   // an array of objects, each read by its own table
};

class Reader;

// A key's value as its store receives it.
struct Value {
    long long integer = 0;
    std::string text;
    std::vector<long long> integers;
    std::vector<std::string> texts;
    const Json* json = nullptr;  // objects: the object, or the array of them
    std::string path;            // the key's path
    Reader* reader = nullptr;
};

// Where a value that passed its kind and range goes: empty when taken, else the
// reason, with `at` the place below the key's path (an array's index, say).
template <typename T>
using Store = std::string (*)(T& target, const Value& value, std::string* at);

// One key of a scenario object.
template <typename T>
struct Key {
    const char* name;
    Kind kind;
    long long low;
    long long high;
    bool required;
    Store<T> store;
};

// The stores of values that go into a member as they are.
template <typename T, auto Field>
std::string IntegerInto(T& target, const Value& value, std::string*) {
    using Member = std::remove_reference_t<decltype(target.*Field)>;
    target.*Field = static_cast<Member>(value.integer);
    return "";
}
template <typename T, auto Field>
std::string TextInto(T& target, const Value& value, std::string*) {
    target.*Field = value.text;
    return "";
}
template <typename T, auto Field>
std::string IntegersInto(T& target, const Value& value, std::string*) {
    target.*Field = value.integers;
    return "";
}

// Walks scenario objects by their key tables, remembering the first fault.
class Reader {
  public:
    Reader(std::string file, std::optional<ScenarioError>* error) : file_(std::move(file)), error_(error) {}

    bool Fail(const std::string& path, const std::string& reason) {
        if (!*error_) *error_ = ScenarioError{file_, path.empty() ? "/" : path, reason};
        return false;
    }

    // Every member of `object` is a key of the table and has the key's kind and range;
    // each present value is handed to its key's store.
    template <typename T>
    bool Walk(std::span<const Key<T>> keys, const Json& object, const std::string& path, T* target) {
        if (!object.is_object()) return Fail(path, "expected an object");
        for (const auto& [name, value] : object.items()) {
            bool known = false;
            for (const Key<T>& key : keys) known = known || name == key.name;
            if (!known) return Fail(path + "/" + name, "unknown key");
        }
        for (const Key<T>& key : keys) {
            const std::string at = path + "/" + key.name;
            if (!object.contains(key.name)) {
                if (key.required) return Fail(at, "missing");
                continue;
            }
            Value value;
            value.path = at;
            value.reader = this;
            if (!Take(key, object[key.name], at, &value)) return false;
            std::string below;
            const std::string reason = key.store(*target, value, &below);
            if (!reason.empty()) return Fail(at + below, reason);
            if (*error_) return false;  // a nested walk failed
        }
        return true;
    }

  private:
    template <typename T>
    bool Take(const Key<T>& key, const Json& v, const std::string& at, Value* value) {
        const std::string range = std::to_string(key.low) + ".." + std::to_string(key.high);
        switch (key.kind) {
            case Kind::kInteger:
                if (!v.is_number_integer()) return Fail(at, "expected an integer");
                value->integer = v.get<long long>();
                if (value->integer < key.low || value->integer > key.high)
                    return Fail(at, "out of range " + range);
                return true;
            case Kind::kText:
                if (!v.is_string()) return Fail(at, "expected a string");
                value->text = v.get<std::string>();
                if (static_cast<long long>(value->text.size()) > key.high)
                    return Fail(at, "longer than " + std::to_string(key.high) + " bytes");
                return true;
            case Kind::kIntegers:
                if (!v.is_array()) return Fail(at, "expected an array of integers");
                for (size_t i = 0; i < v.size(); ++i) {
                    const std::string item = at + "/" + std::to_string(i);
                    if (!v[i].is_number_integer()) return Fail(item, "expected an integer");
                    const long long n = v[i].get<long long>();
                    if (n < key.low || n > key.high) return Fail(item, "out of range " + range);
                    value->integers.push_back(n);
                }
                return true;
            case Kind::kTexts:
                if (!v.is_array()) return Fail(at, "expected an array of strings");
                for (size_t i = 0; i < v.size(); ++i) {
                    const std::string item = at + "/" + std::to_string(i);
                    if (!v[i].is_string()) return Fail(item, "expected a string");
                    value->texts.push_back(v[i].get<std::string>());
                    if (static_cast<long long>(value->texts.back().size()) > key.high)
                        return Fail(item, "longer than " + std::to_string(key.high) + " bytes");
                }
                return true;
            case Kind::kObject:
                value->json = &v;
                return true;
            case Kind::kObjects:
                if (!v.is_array()) return Fail(at, "expected an array of objects");
                value->json = &v;
                return true;
        }
        return false;
    }

    std::string file_;
    std::optional<ScenarioError>* error_;
};

// A word of a scenario and the host's code for it.
struct Word {
    const char* name;
    int32_t code;
};
constexpr Word kWeekAnswerWords[] = {{"yes", hostcode::kAnswerYes}, {"no", hostcode::kAnswerNo}};
constexpr Word kMissingEntryWords[] = {{"abort", hostcode::kAbortButton},
                                       {"retry", hostcode::kRetryButton},
                                       {"ignore", hostcode::kIgnoreButton}};

// The words' codes in order; the reason and the index at the first other word.
template <size_t N>
std::string Words(const std::vector<std::string>& texts, const Word (&words)[N], std::vector<int32_t>* out,
                  std::string* at) {
    for (size_t i = 0; i < texts.size(); ++i) {
        const Word* found = nullptr;
        for (const Word& word : words) found = texts[i] == word.name ? &word : found;
        if (found == nullptr) {
            *at = "/" + std::to_string(i);
            std::string expected = "expected ";
            for (size_t k = 0; k < N; ++k)
                expected += (k == 0       ? "\""
                             : k + 1 == N ? " or \""
                                          : ", \"") +
                            std::string(words[k].name) + "\"";
            return expected;
        }
        out->push_back(found->code);
    }
    return "";
}

}  // namespace runner
