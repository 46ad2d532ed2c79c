// A strict reader of the desk's page for its tests: the page's own elements only,
// every element closed in order, attribute values quoted, and the five references of
// the page's escaping as the only ones. What a browser would forgive (an unknown or an
// unclosed element, a stray '>' or '&') is an error here, so that a name that slips
// through unescaped fails the parse instead of hiding in the tree.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagetest {

struct Node {
    std::string tag;                                              // the element's name; empty for a text
    std::string text;                                             // a text's characters, references decoded
    std::vector<std::pair<std::string, std::string>> attributes;  // values decoded
    std::vector<Node> children;

    // The value of an attribute, or nullptr when the element has none of that name.
    const std::string* Attribute(std::string_view name) const;
    bool HasClass(std::string_view name) const;
    // Every text below the node, in order; a <br> as "|".
    std::string Text() const;
};

// Reads a whole page into document (whose children are the <html> element); false with
// the reason and its byte offset in error when the page breaks a rule above.
bool ParsePage(std::string_view page, Node& document, std::string& error);

// Every element below root (root included) with that name, and with that class when
// one is given, in document order.
std::vector<const Node*> FindAll(const Node& root, std::string_view tag, std::string_view css_class = {});

// The one element below root with that id attribute, or nullptr.
const Node* FindId(const Node& root, std::string_view id);

}  // namespace pagetest
