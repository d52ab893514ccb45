// WritePngImage on pixels filled in directly: what ImageMagick reads back, the replacement of the file, and the
// failures that must keep an earlier image and leave no temporary file behind.
#include "view/png_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_cwd.h"
#include "view/x_session.h"

namespace {

struct PngImageTest : testing::Test {
    ScratchCurrentDir here;
    const ScratchDir &scratch = here.scratch;

    std::vector<std::string> Entries() const { return FolderEntries(scratch.path); }
};

// width x height pixels whose every byte tells its place, rows bottom-up.
std::vector<unsigned char> Pattern(int width, int height, int seed) {
    std::vector<unsigned char> rgb(3 * static_cast<size_t>(width) * height);
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = static_cast<unsigned char>((i * 7 + seed * 31 + i / 997) & 255);
    return rgb;
}

// The image as ImageMagick reads it: 8-bit RGB, top row first, after its "WIDTHxHEIGHT " size.
std::string Decoded(const std::string &path) {
    const CommandResult size = RunCommand({"identify", "-format", "%wx%h ", path});
    const CommandResult pixels = RunCommand({"convert", path, "-depth", "8", "rgb:-"});
    return size.out + pixels.out;
}

std::string Expected(const std::vector<unsigned char> &rgb, int width, int height) {
    std::string text = std::to_string(width) + "x" + std::to_string(height) + " ";
    for (int row = height - 1; row >= 0; row--)
        text.append(reinterpret_cast<const char *>(rgb.data()) + 3 * static_cast<size_t>(width) * row, 3 * width);
    return text;
}

} // namespace

TEST_F(PngImageTest, PixelsComeBackWithTheTopRowFirst) {
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {3, 2}, {700, 700}, {257, 3}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const std::vector<unsigned char> rgb = Pattern(size.width, size.height, size.width);
        ASSERT_EQ(0, WritePngImage("picture.png", size.width, size.height, rgb.data()));
        EXPECT_EQ(Expected(rgb, size.width, size.height), Decoded("picture.png"));
    }
}

TEST_F(PngImageTest, ReplacesTheFileWithOrdinaryPermissionsAndNoTemporary) {
    const mode_t previousMask = umask(022);
    const std::vector<unsigned char> first = Pattern(4, 4, 1), second = Pattern(5, 2, 2);
    ASSERT_EQ(0, WritePngImage("picture.png", 4, 4, first.data()));
    ASSERT_EQ(0, WritePngImage("picture.png", 5, 2, second.data()));
    umask(previousMask);
    EXPECT_EQ(Expected(second, 5, 2), Decoded("picture.png"));
    struct stat info {};
    ASSERT_EQ(0, stat("picture.png", &info));
    EXPECT_EQ(0644u, info.st_mode & 0777u);
    EXPECT_EQ(std::vector<std::string>{"picture.png"}, Entries());
}

// ---------------------------------------------------------------------------------------------------------------
// Failures: the error number, the earlier image as it was, no temporary left
// ---------------------------------------------------------------------------------------------------------------

TEST_F(PngImageTest, AFolderInThePlaceOfTheFileIsReported) {
    ASSERT_EQ(0, mkdir("picture.png", 0755));
    const std::vector<unsigned char> rgb = Pattern(8, 8, 3);
    EXPECT_EQ(21, WritePngImage("picture.png", 8, 8, rgb.data())); // EISDIR
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path + "/picture.png"));
    EXPECT_EQ(std::vector<std::string>{"picture.png"}, Entries());
}

TEST_F(PngImageTest, AMissingFolderIsReported) {
    // Fails for every user, root included.
    const std::vector<unsigned char> rgb = Pattern(8, 8, 3);
    EXPECT_EQ(2, WritePngImage("gone/picture.png", 8, 8, rgb.data())); // ENOENT
    EXPECT_TRUE(Entries().empty());
}

TEST_F(PngImageTest, AFolderWithoutWritePermissionIsReported) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder; the other failure tests cover root";
    const std::vector<unsigned char> earlier = Pattern(8, 8, 3), later = Pattern(8, 8, 4);
    ASSERT_EQ(0, WritePngImage("picture.png", 8, 8, earlier.data()));
    ASSERT_EQ(0, chmod(scratch.path.c_str(), 0555));
    const int error = WritePngImage("picture.png", 8, 8, later.data());
    chmod(scratch.path.c_str(), 0755);
    EXPECT_EQ(13, error); // EACCES
    EXPECT_EQ(Expected(earlier, 8, 8), Decoded("picture.png"));
    EXPECT_EQ(std::vector<std::string>{"picture.png"}, Entries());
}

// The write fails after the first few kilobytes of a large image, in the middle of libpng's encoding.
TEST_F(PngImageTest, AWriteThatFailsMidwayKeepsTheEarlierImage) {
    const std::vector<unsigned char> earlier = Pattern(8, 8, 3), large = Pattern(700, 700, 5);
    ASSERT_EQ(0, WritePngImage("picture.png", 8, 8, earlier.data()));
    const int error = UnderFileSizeLimit(4096, [&] { return WritePngImage("picture.png", 700, 700, large.data()); });

    EXPECT_EQ(27, error); // EFBIG
    EXPECT_EQ(Expected(earlier, 8, 8), Decoded("picture.png"));
    EXPECT_EQ(std::vector<std::string>{"picture.png"}, Entries());
    ASSERT_EQ(0, WritePngImage("picture.png", 700, 700, large.data()));
    EXPECT_EQ(Expected(large, 700, 700), Decoded("picture.png"));
}
