// scanFile, the window's driver, in process: the tags it hands over must be those of the
// whole document, however the bytes arrive, and a failed read comes back as its status.
#include <fcntl.h>
#include <unistd.h>

#include <apr_general.h>
#include <apr_portable.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "links/markup/markup.h"
#include "links/report/link_reporter.h"
#include "links/scan/scan_file.h"
#include "tests/support/crafted_families.h"
#include "tests/support/reference_markup.h"
#include "tests/support/run_program.h"

namespace {

// The tags of the scan running, each as written and as recorded, positions taken from its
// own "<": the window moves, so no handler can name a tag's offset in the document.
std::vector<std::string>* recorded = nullptr;

}  // namespace

// The stand-in reporter: the line count scanFile moves with the window, when lines are counted.
struct LinkReporter {
  LineCount* lines;
};

// Queries are the reporter's business: the stand-in writes none.
void setQueryEncoder(LinkReporter*, QueryEncoder) {}
// A reading again, after a late <meta>, writes nothing the stand-in keeps.
void restartDocument(LinkReporter*) {}
// The stand-in records each tag as it comes: no link of its waits for a base tag.
void noBaseTagToCome(LinkReporter*) {}

void reportLinks(const MarkupTag* tag, LinkReporter* reporter) {
  std::string r(tag->tagStart, tag->tagEnd);
  // Labelled records number their lines from the count that scanFile moves with the window.
  if (reporter->lines) r = std::to_string(lineAt(reporter->lines, tag->tagStart)) + ':' + r;
  r += '|';
  r += tag->name;
  copyAttributes(tag);
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    r += '|' + std::string(a.name) + '=' + a.value + '@' + std::to_string(a.rawValue - tag->tagStart) + '+' +
         std::to_string(a.rawValueLength);
  }
  recorded->push_back(r);
}

namespace {

std::vector<std::string> wholeTags(const std::string& document) {
  std::vector<std::string> tags;
  for (const RecordedTag& t : referenceScan(document)) {
    std::string r = document.substr(t.tagStart, t.tagEnd - t.tagStart) + '|' + t.name;
    for (const RecordedAttribute& a : t.attributes) {
      r += '|' + a.name + '=' + a.value + '@' + std::to_string(a.rawValue - t.tagStart) + '+' +
           std::to_string(a.rawValueLength);
    }
    tags.push_back(r);
  }
  return tags;
}

class ScanFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to a pipe whose reader is gone fails with EPIPE rather than ending the test.
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(apr_initialize(), APR_SUCCESS);
    ASSERT_EQ(apr_pool_create(&pool_, nullptr), APR_SUCCESS);
  }
  void TearDown() override {
    apr_pool_destroy(pool_);
    apr_terminate();
  }
  // scanFile on the descriptor, which it does not close; with line counting, whose moves
  // with the window must keep it right.
  apr_status_t scanDescriptor(int fd, std::vector<std::string>* tags, unsigned options = 0, unsigned scanOptions = 0) {
    apr_file_t* file = nullptr;
    apr_os_file_t os = fd;
    EXPECT_EQ(apr_os_file_put(&file, &os, APR_FOPEN_READ, pool_), APR_SUCCESS);
    LineCount lines{nullptr, 1, false, false};
    LinkReporter reporter{(options & LabelRecords) ? &lines : nullptr};
    const DocumentScan scan{&reporter, scanOptions, reporter.lines, nullptr};
    recorded = tags;
    const apr_status_t status = scanFile(scan, Document{"", pool_, nullptr, nullptr, nullptr}, file);
    recorded = nullptr;
    return status;
  }
  apr_pool_t* pool_ = nullptr;
};

std::string mixedDocument() {
  return realisticHtml(2000) + "<!-- " + repeatText("<a href=in> ", 30000) + "-->" + "<a href='" +
         repeatText("x\n", 200000) + "' b=c>" + kCraftedFamilies[0].build(3000) + realisticHtml(100);
}

// A descriptor left non-blocking, fed a little at a time: scanFile waits instead of failing.
TEST_F(ScanFile, WaitsOnANonBlockingPipe) {
  const std::string document = mixedDocument();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  std::thread writer([&document, fds] {
    size_t piece = 1;
    for (size_t at = 0; at < document.size();) {
      const size_t n = std::min(piece, document.size() - at);
      const ssize_t wrote = write(fds[1], document.data() + at, n);
      if (wrote <= 0) break;
      at += static_cast<size_t>(wrote);
      // Pieces of every size up to 64 KiB, with pauses the reader meets as "nothing yet".
      piece = piece * 3 % 65521 + 1;
      if (at % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fds[1]);
  });
  std::vector<std::string> tags;
  const apr_status_t status = scanDescriptor(fds[0], &tags);
  // Closed before the writer is awaited: should scanFile stop early, the writer's next write fails.
  close(fds[0]);
  writer.join();
  EXPECT_EQ(status, APR_SUCCESS);
  EXPECT_TRUE(tags == wholeTags(document))
      << tags.size() << " tags, the whole document has " << wholeTags(document).size();
}

// A file of known size, with constructs open across many blocks.
TEST_F(ScanFile, AFileGivesTheTagsOfTheWhole) {
  const std::string document =
      mixedDocument() + "<a href='" + std::string(3 << 20, 'v') + "'><!--" + std::string(3 << 20, '-') + "--><p>";
  const std::string path = writeScratchFile("whole.html", document);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<std::string> tags;
  EXPECT_EQ(scanDescriptor(fd, &tags), APR_SUCCESS);
  close(fd);
  EXPECT_TRUE(tags == wholeTags(document))
      << tags.size() << " tags, the whole document has " << wholeTags(document).size();
}

// The whole document in one buffer, with the same handler and options: what scanFile owes.
std::vector<std::string> wholeScan(const std::string& document, unsigned options, unsigned scanOptions) {
  std::vector<std::string> tags;
  LineCount lines{nullptr, 1, false, false};
  LinkReporter reporter{(options & LabelRecords) ? &lines : nullptr};
  if (reporter.lines) startLineCount(reporter.lines, document.data());
  recorded = &tags;
  scanMarkupWithOptions(&reporter, document.data(), document.size(), scanOptions);
  recorded = nullptr;
  return tags;
}

// Line numbers and raw-text elements across the window's edges: a line count that missed
// the line ends of the bytes a slide dropped, or a raw-text search that lost its place,
// would show here.
TEST_F(ScanFile, LineNumbersAndRawTextAcrossBlocks) {
  std::string document;
  for (int i = 0; document.size() < (5u << 20); ++i) {
    document +=
        "<p class=x>\n" + std::string(static_cast<size_t>(i % 97) * 131, 'y') + "\n<a href=l" + std::to_string(i) + ">";
    if (i % 5 == 0)
      document += "<script>\n" + std::string(static_cast<size_t>(i % 13) * 40503, 's') + "<a href=no></scrip" +
                  "t\n><a href=after>";
    if (i % 7 == 0) document += "<title>" + std::string(static_cast<size_t>(i % 11) * 65521, '\n') + "</TITLE>";
  }
  document += "<style>\n<a href=never-closed>";
  const std::string path = writeScratchFile("lines.html", document);
  for (const unsigned scanOptions : {0u, static_cast<unsigned>(SkipRawText)}) {
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<std::string> tags;
    EXPECT_EQ(scanDescriptor(fd, &tags, LabelRecords, scanOptions), APR_SUCCESS);
    close(fd);
    const std::vector<std::string> whole = wholeScan(document, LabelRecords, scanOptions);
    EXPECT_TRUE(tags == whole) << "scan options " << scanOptions << ": " << tags.size() << " tags, the whole has "
                               << whole.size();
  }
}

TEST_F(ScanFile, AFailedReadComesBackAsItsStatus) {
  const int fd = open(scratchDir().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::vector<std::string> tags;
  EXPECT_EQ(scanDescriptor(fd, &tags), APR_FROM_OS_ERROR(EISDIR));
  close(fd);
  EXPECT_TRUE(tags.empty());
}

}  // namespace
