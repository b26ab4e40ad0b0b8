// Fuzz target of the response-header splitter: any bytes are a header block
// from the network. Every key and value must lie inside the input, hold no
// CR or LF, and rejoin with ": " into a line of the input.
// Built with -DHTTPHEADERS_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus to a folder.
// Build and run: scripts/fuzz.sh httpheaders [seconds]
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/HttpParse.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef HTTPHEADERS_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  const std::vector<std::string> seeds = {
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Dup: first\r\nX-Dup: second\r\n\r\n",
      "HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\nHTTP/1.1 200 OK\r\nA: b\r\n\r\n",
      "\n\r\n: empty key\rNoColon\nK:no space\r\nV: \r\n",
  };
  return FuzzSeeds_Main(argc, argv, seeds);
}
#else
namespace {

struct HeaderFuzzInput {
  const char* begin;
  std::size_t size;
};

void CheckHeaderPair(void* user, std::string_view key, std::string_view value) {
  const auto* input = static_cast<const HeaderFuzzInput*>(user);
  const char* end = input->begin + input->size;
  if (key.data() < input->begin || key.data() + key.size() > end) std::abort();
  if (value.data() < input->begin || value.data() + value.size() > end) std::abort();
  // Key, ": " and value are one stretch of the input.
  if (key.data() + key.size() + 2 != value.data()) std::abort();
  if (key.find(": ") != std::string_view::npos) std::abort();
  for (std::string_view part : {key, value}) {
    if (part.find_first_of("\r\n") != std::string_view::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input, so that a read past it is caught.
  std::vector<char> bytes(data, data + size);
  HeaderFuzzInput input{bytes.data(), bytes.size()};
  Http_SplitResponseHeaders(bytes.data(), bytes.size(), &CheckHeaderPair, &input);
  return 0;
}
#endif
