// The files the HTML report carries, embedded at build time
// (cmake/EmbedFiles.cmake): the charting library of third_party/uplot and
// the report's own page, script and style of specinfo/report. Each array
// ends in a NUL beyond its size.
#pragma once

#include <cstddef>

extern const unsigned char kUplotScript[];
extern const size_t kUplotScriptSize;
extern const unsigned char kUplotStyle[];
extern const size_t kUplotStyleSize;
extern const unsigned char kReportPage[];
extern const size_t kReportPageSize;
extern const unsigned char kReportScript[];
extern const size_t kReportScriptSize;
extern const unsigned char kReportStyle[];
extern const size_t kReportStyleSize;
