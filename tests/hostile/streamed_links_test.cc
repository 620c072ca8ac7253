// qvlinks reads its document in 1 MiB blocks: every construct cut at a block's edge, or open
// across many blocks, must print what the whole document gives, from a file and from a pipe.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference_links.h"
#include "reference_markup.h"
#include "run_program.h"

namespace {

constexpr size_t kBlock = size_t{1} << 20;

// One of each construct the window can cut: attributes of every quoting, a reference, a
// comment, a declaration, an end tag, and a tag that backs out.
const std::string kPattern =
    "<a href=\"/p?q=1&amp;r=2\" title='t' x=y><!-- <a href=no> --><!DOCTYPE x 'y'>"
    "</a><img src=i.png lowsrc = 'l'><a b=\x01><link href=css>";

std::string fill(size_t n) {
  std::string text;
  text.reserve(n);
  while (text.size() < n) text += "text between tags, no markup in it\n";
  text.resize(n);
  return text;
}

void expectSameLinks(const std::string& name, const std::string& document) {
  const std::string want = referenceLinks(referenceScan(document.data(), document.size()), nullptr);
  const std::string path = writeScratchFile(name + ".html", document);
  const ProgramRun fromFile = runProgram({QV_QVLINKS_PATH, path});
  EXPECT_EQ(fromFile.exitCode, 0) << name;
  EXPECT_EQ(fromFile.err, "") << name;
  EXPECT_TRUE(fromFile.out == want) << name << " from a file: " << fromFile.out.size() << " bytes, want "
                                    << want.size();
  // Through a pipe, in pieces that are no divisor of the block.
  ProgramInput piped;
  for (size_t at = 0; at < document.size(); at += 65521) piped.stdinPieces.push_back(document.substr(at, 65521));
  const ProgramRun fromPipe = runProgram({QV_QVLINKS_PATH, "/dev/stdin"}, piped);
  EXPECT_EQ(fromPipe.exitCode, 0) << name;
  EXPECT_TRUE(fromPipe.out == want) << name << " from a pipe: " << fromPipe.out.size() << " bytes, want "
                                    << want.size();
}

TEST(StreamedLinks, EveryByteOfEveryConstructAtABlockEdge) {
  for (size_t cut = 0; cut <= kPattern.size(); ++cut) {
    expectSameLinks("edge-" + std::to_string(cut), fill(kBlock - cut) + kPattern + kPattern);
  }
}

TEST(StreamedLinks, ConstructsOpenAcrossManyBlocks) {
  const std::string inside = fill(3 * kBlock + 12345);
  const struct {
    const char* name;
    std::string document;
  } cases[] = {
      {"comment-closed-late", kPattern + "<!--" + inside + "-->" + kPattern},
      {"comment-never-closed", kPattern + "<!-- <a href=inside>" + inside},
      {"quote-closed-late", kPattern + "<a href='" + inside + "' title=t>" + kPattern},
      {"quote-never-closed", kPattern + "<a href='" + inside},
      {"declaration-closed-late", kPattern + "<!DOCTYPE x \"" + inside + "\">" + kPattern},
      {"tag-of-many-attributes", kPattern + "<a" + std::string(3 * kBlock, ' ') + "href=late>" + kPattern},
  };
  for (const auto& c : cases) expectSameLinks(c.name, c.document);
}

}  // namespace
