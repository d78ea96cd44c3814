#include "ExtractionManifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ExtractedFile Entry(std::uint64_t seed) {
  return {{seed, ~seed}, seed * 1000, {seed << 32, seed + 7}};
}

TEST(ExtractionManifestTest, TextReadsBackAsTheSameEntries) {
  ExtractionManifest manifest;
  manifest.Record(u"Lumb.Loader.exe", Entry(1));
  manifest.Record(u"with space.dll", Entry(2));
  manifest.Record(u"\u0436\u0443\u0440.dll", Entry(3));
  const ExtractionManifest again = ExtractionManifest::FromText(manifest.Text());
  EXPECT_EQ(manifest.Text(), again.Text());
}

// Texts that are close to a manifest but not one: each reads as empty.
TEST(ExtractionManifestTest, AnythingButAWholeManifestReadsAsEmpty) {
  ExtractionManifest manifest;
  manifest.Record(u"a.dll", Entry(1));
  const std::string good = manifest.Text();
  const std::string cases[] = {
      "",
      good.substr(0, good.size() - 1),
      "vyr extraction manifest 3" + good.substr(good.find('\n')),
      good.substr(good.find('\n') + 1),
      good + good,
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(ExtractionManifest().Text(), ExtractionManifest::FromText(text).Text()) << text;
  }
  EXPECT_EQ(good, ExtractionManifest::FromText(good).Text());
}

}  // namespace
