// The report's series in few bytes: each value a float32 of which only the
// most significant bytes are kept, the bytes laid out plane by plane (all
// first bytes, then all second bytes, ...) so that the similar exponents
// stand together, the whole deflated (zlib) and written in base64. The
// page's script undoes it with the browser's own decompression.
#pragma once

#include <string>
#include <vector>

// Appends `values` as float32 keeping their `bytes` (1..4) most significant
// bytes, rounded to the nearest value so kept; plane by plane, the most
// significant first.
void AppendPlanes(std::string& blob, const std::vector<float>& values, int bytes);

// `bytes` deflated in the zlib format at the highest level; empty when the
// library fails.
std::string Deflated(const std::string& bytes);

// `bytes` in base64 (RFC 4648, with padding).
std::string Base64(const std::string& bytes);
