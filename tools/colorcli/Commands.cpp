#include "Commands.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "CliArgs.h"
#include "ImageIO.h"
#include "TintgateVersion.h"

namespace {

// New subcommands are one more row here and one Run function.
const TCommand kCommands[] = {
    {"solve", "solve a correction from reference regions; write its tables and the corrected image",
     RunSolve},
    {"apply", "apply an experience to many images", RunApply},
    {"export-cube", "write an experience as a 1D (or 3D) .cube table", RunExportCube},
};

const char kHelp[] = R"(Usage: colorcli COMMAND [ARGS...]
       colorcli --help
       colorcli --version

Commands:
  solve        solve a correction from reference regions; write its tables and the corrected image
  apply        apply an experience to many images
  export-cube  write an experience as a 1D (or 3D) .cube table

colorcli solve IMAGE [options]

  IMAGE is a PNG, JPEG, TIFF, BMP or binary PPM (P6) file: RGB, RGBA, gray or gray+alpha,
  8 bits per sample, or 16 bits for PNG and TIFF. Alpha is kept unchanged on output. The light
  and dark points of IMAGE are computed once, as the workspace does at start-up. Images may be
  up to 65535 pixels a side, bounded only by memory (the 32-bit colorcli.exe takes at most
  2^28 = 268435456 pixels; JPEG itself stops at 65500 a side); solve holds the image once.

  16-bit images: the measurements (regions, light and dark points, automatic white and black)
  read the image reduced to 8 bits with round(v / 257), so a 16-bit solve picks the same tables
  as the solve of its 8-bit reduction. The correction is then evaluated at 16-bit resolution
  from the same curves: a value v * 257 becomes exactly the 8-bit table's value * 257, and the
  values between follow the curve, monotone wherever the table is. apply, which has only the
  experience's 8-bit tables, interpolates them linearly between levels, as a 16-bit reader of
  export-cube's table does. 12-bit TIFF samples are refused; 16-bit TIFF in separate planes is
  read (in strips) and written interleaved; a PNG's sBIT is not applied (every bit is kept).

  Gray images are read as three equal channels and written gray again when the correction's
  tables of the three channels are equal at every level (of the 16-bit tables for a 16-bit
  input); otherwise as RGB, with a note on stderr. The tables decide, not the pixels, so that
  the choice is made before the first row is written.

  What travels with the pixels: the ICC profile, EXIF, XMP, IPTC, PNG text chunks and the
  resolution are written to every output format that can hold them, byte for byte (a profile
  that cannot be parsed is carried as it is): PNG holds profile (iCCP), EXIF (eXIf), XMP
  (iTXt), texts and resolution (pHYs), not IPTC; JPEG holds profile (APP2), EXIF and XMP
  (APP1, up to 64 KB each), IPTC (APP13) and resolution (JFIF), not PNG texts; TIFF holds
  profile, XMP, IPTC and resolution tags and EXIF (the EXIF and GPS directories, entries as
  stored, and the camera's text tags; written in the EXIF's byte order), not PNG texts; BMP and
  PPM hold none. What an output does not keep is told on stderr. Orientation stays an EXIF tag: nothing is rotated,
  except that a TIFF stored from another corner is read mirrored to start top left, as written.
  A JPEG is written with the input JPEG's chroma subsampling (4:2:0 otherwise).

  Reference regions (rectangles L,T,R,B in image pixels as drawn, any corner order; an empty
  rectangle grows by one pixel; only the part inside the image is measured):
    --white L,T,R,B          white point region (the last --white wins)
    --black L,T,R,B          black point region (the last --black wins)
    --gray L,T,R,B           gray region (the last --gray wins)
    --color L,T,R,B          colour point region; may repeat, kept in order; needs --active-color

  Levels and modes:
    --white-level LEVEL      none|supersoft|soft|mean|deep (default soft)
    --black-level LEVEL      none|supersoft|soft|mean|deep (default soft)
    --auto                   automatic detection of white and black where no region is given
    --white-target COLOR     target of the white point (default rgb:255,255,255)
    --black-target COLOR     target of the black point (default rgb:0,0,0)
    --white-mode MODE        color|color+brightness (default color+brightness)
    --black-mode MODE        color|color+brightness (default color+brightness)
    --color-mode MODE        color|color+brightness for colour regions (default color)
    --active-color COLOR     target of the colour regions (required with --color)

  COLOR is rgb:R,G,B, cmyk:C,M,Y,K or lab:L,A,B with components 0..255 in the stored form
  (CMYK 255 = no ink; Lab L 0..255 for 0..100, a and b offset by 128), in record order.

  Output:
    --lut FILE|-             write {"tables":[[256 ints],[256 ints],[256 ints],[256 ints]]},
                             channel order (0 = blue, 1 = green, 2 = red, 3 unused); - is stdout
    --out FILE               write the corrected image; the format follows the extension
                             (.png .jpg .jpeg .tif .tiff .bmp .ppm); JPEG and PPM drop alpha
    --exp-out FILE           store the correction as an experience (.exp) for apply,
                             export-cube and the workspace
    --title TEXT             title of the stored experience (needs --exp-out)
    --comment TEXT           comment of the stored experience (needs --exp-out)
                             Both are UTF-8 and stored as the workspace shows them: in code
                             page 1251 when the text holds Cyrillic and fits it, else in
                             1252; text that neither holds is refused.
    --png-compression fast|small
                             fast (the default): a file about as small as libpng's usual
                             settings give, in a fraction of their time; small: the smallest
                             file, several times slower. Both keep every pixel exactly, and
                             PNG files are compressed on every core.
    --depth 8|16             bits per sample of PNG and TIFF output (default: the input's;
                             JPEG, BMP and PPM are always 8)
    --quality N              JPEG quality 1..100 (default: the input JPEG's own quality, as
                             estimated from its quantisation tables; 92 for other inputs)
    --strip                  write no profile, EXIF, XMP, IPTC, texts or resolution

  Options take their value as the next argument or after '=' (--white=0,0,10,10).

colorcli apply --exp FILE.exp IMAGE... --out-dir DIR [--jobs N] [--png-compression fast|small]
               [--depth 8|16] [--quality N] [--strip]

  Applies every correction of the experience, in order, to each IMAGE and writes the result
  under the same file name in DIR (created when missing), in the format of the input; alpha is
  kept. --jobs N (1..1024; default the number of processor cores) is the threads to use: N
  images are done at once, and when there are fewer images, the spare threads share the
  compression of each PNG. The files are the same for any N. Prints one line per image, "[K/TOTAL] IMAGE -> OUTPUT", in the
  order of the IMAGEs (a line waits for the images before it), and at the end how many images
  were written. An image that fails is reported in its place and the others are still done;
  the exit status is then 1. Every output is checked before anything is written: one that
  would replace an input (DIR is the input's folder) is refused, and of two inputs of one name
  only the first one given is written. Each image flows through in bands of rows: reading,
  correcting and writing run at once on threads of their own, a few bands apart, and an image
  that fails part way leaves no output file. Notes about an image come on stderr just before
  its line.
    --png-compression fast|small   as for solve
    --depth, --quality, --strip    as for solve; depth, profile and metadata are kept as there

colorcli export-cube --exp FILE.exp [--3d N] OUT.cube|-

  Writes the experience's corrections, composed, as a 1D LUT in the .cube format: TITLE (the
  experience's title as UTF-8, read in code page 1251 when it holds a Cyrillic word of three
  letters or more, else in 1252; quotes become ', control characters blanks), LUT_1D_SIZE 256,
  DOMAIN_MIN 0 0 0, DOMAIN_MAX 1 1 1, then 256 lines "R G B" of values in 0..1. Each value is
  (level + 0.001) / 255, so that tools which truncate and tools which round both give the
  levels of apply. - is stdout. A 16-bit reader that interpolates the table gets what a 16-bit
  apply gives, within one 16-bit level.
    --3d N                   a 3D table of edge N (2..129, LUT_3D_SIZE N, red fastest) for tools
                             that read only 3D tables. What a reader gets:
                             - at a grid point that falls on a level (every level when 255 is a
                               multiple of N-1: N = 2, 4, 6, 16, 18, 52, 86): apply's level, in
                               every reader (nearest, trilinear, tetrahedral; truncating or
                               rounding to a level, as ffmpeg's lut3d truncates);
                             - between grid points, in readers that interpolate trilinearly or
                               tetrahedrally: the grid values are fitted so that both readers
                               that truncate and readers that round get within one level of
                               apply wherever the correction is smooth at the grid's spacing; at
                               a sharp bend (a clipped white or black point) the difference grows
                               with the spacing, so a larger N comes closer;
                             - readers that take the nearest grid point: apply's level only at
                               grid points on a level.
                             The largest difference of the written table from apply, over every
                             colour, is printed on stderr for both kinds of reader.

Saving:
  Every output (--lut FILE, --out, --exp-out, export-cube, each image of apply) is written to a
  hidden temporary file beside it, then renamed over the old file, so a failed write keeps the
  old one. The new file keeps the old one's permissions but is a new file: a file with other
  hard links is separated from them (the other names keep the old content). A symbolic link at
  the output is followed and the file it names is replaced, except in a folder that everyone may
  write and that is sticky (as /tmp is): there a link or file of another user is refused, unless
  that user owns the folder. Temporary files a killed save left behind are removed by the next
  save in the same folder.

Exit status:
  0  success
  1  an image, experience or output file could not be read or written (apply: any image)
  2  usage error (unknown option, malformed number, rectangle or colour, missing
     --active-color, a rectangle entirely outside the image, a missing --exp or --out-dir)
)";

int Fail(int code, std::string message) {
    // One line, whatever a library put into its text.
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "colorcli: %s\n", message.c_str());
    return code;
}

} // namespace

std::span<const TCommand> Commands() {
    return kCommands;
}
const char* HelpText() {
    return kHelp;
}

int RunColorcli(std::span<const std::string> args) {
    if (args.empty()) return Fail(kExitUsage, "missing command (see colorcli --help)");
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (name == "--version") {
        std::printf("colorcli %s\n", TINTGATE_VERSION_TEXT);
        return kExitOk;
    }
    for (const TCommand& command : kCommands) {
        if (name != command.name) continue;
        try {
            return command.run(args.subspan(1));
        } catch (const EUsageError& e) {
            return Fail(kExitUsage, std::string(e.what()) + " (see colorcli --help)");
        } catch (const std::bad_alloc&) {
            return Fail(kExitFailure, "not enough memory");
        } catch (const std::exception& e) {
            return Fail(kExitFailure, e.what());
        }
    }
    return Fail(kExitUsage, "unknown command '" + name + "' (see colorcli --help)");
}
