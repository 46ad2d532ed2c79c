// A part of a report that is written before the part that goes above it is known (a
// tree's shop details, below the line per shop): kept in a temporary file, so that
// memory stays flat however large the tree, then copied out. In memory where no
// temporary file can be made.
#pragma once

#include <cstdio>
#include <string>

namespace exportcheck {

class ReportSpool {
  public:
    ReportSpool();
    ~ReportSpool();
    ReportSpool(const ReportSpool&) = delete;
    ReportSpool& operator=(const ReportSpool&) = delete;

    void Write(const std::string& text);
    bool empty() const { return size_ == 0; }
    // Copies what was written to `out`; false where it cannot be read back.
    bool CopyTo(FILE* out);

  private:
    FILE* file_ = nullptr;
    std::string memory_;
    bool failed_ = false;
    size_t size_ = 0;
};

}  // namespace exportcheck
