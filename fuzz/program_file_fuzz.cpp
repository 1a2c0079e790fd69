// Feeds arbitrary bytes to the program file reader and everything that reads a restored
// program. Besides crashes and sanitizer reports it checks that whatever the reader accepts,
// once saved, reads back to the very same file.

#include "model/program_codes.h"
#include "model/program_file.h"
#include "model/transfer_frame.h"
#include "report/report_texts.h"

#include <cstdlib>
#include <span>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    for (const std::uint8_t byte : bytes) {
        (void) colourFromCode(byte);
        (void) repeatMarkFromCode(byte);
        (void) lightFromFileByte(byte);
        (void) soundFromByte(byte);
        (void) infraredFromByte(byte);
    }

    LightProgram partial;
    const Status status = restoreFromFile(partial, bytes);
    (void) buildTransferFrame(partial);
    (void) buildFileImage(partial);

    const auto program = readProgramFile(bytes);
    if (program.ok() != status.ok())
        std::abort();
    if (!program)
        return 0;

    ReportTexts texts;
    (void) getProgramText(*program, texts);
    (void) getSensorText(*program, texts);

    // A saved program reads back to the same bytes. (Not always to the same program: an end
    // with count 63 shares its code with the continuous end.)
    const FileImage image = buildFileImage(*program);
    const auto reread = readProgramFile(image);
    if (!reread || buildFileImage(*reread) != image)
        std::abort();
    return 0;
}
