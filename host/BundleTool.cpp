/*
 * Packs bitmap files into one bundle and reads bundles back to report what is wrong with them.
 * RunBundleCommand picks a subcommand: creating reads all inputs, has BuildBundle check and lay
 * them out in memory, then writes the file; listing loads a file and prints what DescribeBundle
 * found. Building stops at the first fault, while describing collects faults and goes on as far as
 * the bytes allow. Both sides share the little-endian helpers, the name folding and
 * BitmapFileProblem, so they agree on layout, on duplicate names and on what counts as a bitmap.
 */
#include "host/BundleTool.h"

#include <cstring>
#include <iomanip>
#include <ostream>
#include <set>

#include "host/CommandLine.h"
#include "host/StripTool.h"
#include "platform/files/File.h"
#include "platform/framework/Registry.h"
#include "platform/gdi/Dib.h"

namespace host {

namespace {

// The four helpers index without growing or checking the vector: the caller must make sure that at
// and the bytes after it exist. Bytes go low first whatever the machine's own order, so 0x0102 is
// stored as 02 01.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
std::uint32_t Get16(const std::vector<std::uint8_t>& in, std::size_t at) {
    return std::uint32_t(in[at]) | (std::uint32_t(in[at + 1]) << 8);
}
std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(in[at + std::size_t(i)]) << (8 * i);
    return v;
}

// Folds A to Z only, with no locale, so other bytes, UTF-8 ones among them, must match exactly to
// count as the same name.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A path without a slash is returned whole; "art/play.bmp" gives "play.bmp". A path ending in a
// slash gives an empty name, which BuildBundle refuses.
std::string BaseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Nothing is written until each input has been read and the whole bundle built, so a bad input
// leaves an existing target as it was. Returns 2 for wrong usage and 1 for a failure.
int CreateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) {
        err << "tessel bundle create: needs OUT and at least one FILE.bmp\n";
        return 2;
    }
    std::vector<BundleInput> inputs;
    for (std::size_t i = 1; i < args.size(); ++i) {
        BundleInput input;
        input.Name = BaseName(args[i]);
        std::string error;
        if (!ReadBundleInput(args[i], &input, &error)) {
            err << "tessel bundle create: " << error << "\n";
            return 1;
        }
        inputs.push_back(std::move(input));
    }
    std::vector<std::uint8_t> bundle;
    std::string error;
    if (!BuildBundle(inputs, &bundle, &error)) {
        err << "tessel bundle create: " << error << "\n";
        return 1;
    }
    // Written to a temporary file of a name of its own beside the target, then
    // renamed over it, so a failure leaves no half file and two runs never
    // share a temporary file.
    if (!WriteFileAtomically(args[0], std::string(bundle.begin(), bundle.end()), &error)) {
        err << "tessel bundle create: " << error << "\n";
        return 1;
    }
    out << "wrote " << args[0] << ": " << inputs.size() << (inputs.size() == 1 ? " entry, " : " entries, ") << bundle.size()
        << " bytes\n";
    return 0;
}

// Problems inside a bundle are part of the listing and go to out, while a file that cannot be
// listed at all is reported on err. Both cases return 1.
int ListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "tessel bundle list: needs exactly one FILE\n";
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(args[0], &bytes, &error)) {
        err << "tessel bundle list: " << error << "\n";
        return 1;
    }
    BundleListing listing = DescribeBundle(bytes);
    // DescribeBundle adds a problem wherever it sets NotABundle, so front() below has an element
    // to return.
    if (listing.NotABundle) {
        // Nothing of such a file means anything as a bundle: only that is said.
        err << "tessel bundle list: " << args[0] << " is not a bundle: " << listing.Problems.front() << "\n";
        return 1;
    }
    out << args[0] << ": " << listing.Count << (listing.Count == 1 ? " entry" : " entries") << ", data area at " << listing.AreaOffset << ", "
        << listing.AreaSize << " bytes; file " << listing.FileBytes << " bytes\n";
    // The header line above prints the count the file claims; the rows are the entries that could
    // be read, which may be fewer when the tables are cut short.
    if (!listing.Entries.empty()) {
        out << "  " << std::left << std::setw(40) << "name" << std::right << std::setw(10) << "size"
            << std::setw(10) << "offset" << "\n";
        for (const auto& e : listing.Entries)
            out << "  " << std::left << std::setw(40) << e.Name << std::right << std::setw(10) << e.SizeBytes
                << std::setw(10) << e.Offset << "\n";
    }
    for (const std::string& problem : listing.Problems) out << "problem: " << problem << "\n";
    return listing.Problems.empty() ? 0 : 1;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* data, std::string* error) {
    // Only a regular file within the platform's read limit: a FIFO, a
    // directory or a device is refused, never waited on.
    std::string text;
    // On failure data keeps its old contents, as it is assigned only after the read succeeded.
    if (!platform::ReadRegularFile(path, &text, error)) return false;
    data->assign(text.begin(), text.end());
    return true;
}

std::string BitmapFileProblem(const std::vector<std::uint8_t>& data) {
    // 14 bytes of file header plus 12 for the smallest DIB header. The check must come first: it
    // covers the two bytes read next and keeps data.size() - 14 from wrapping below zero.
    if (data.size() < 14 + 12) return "too short for a bitmap file";
    if (data[0] != 'B' || data[1] != 'M') return "not a bitmap file (no \"BM\" at its start)";
    platform::gdi::DibLayout layout;
    if (!platform::gdi::ParseDibHeader(data.data() + 14, data.size() - 14, &layout))
        return "a bitmap header the control cannot read";
    return {};
}

// All checks come before the first write to *bundle, so a refused input leaves it untouched. No
// inputs at all is accepted here and gives a bare 12-byte header; CreateCommand is what demands a
// file.
bool BuildBundle(const std::vector<BundleInput>& inputs, std::vector<std::uint8_t>* bundle, std::string* error) {
    if (inputs.size() > 0xFFFF) {
        *error = "too many entries (at most 65535)";
        return false;
    }
    std::set<std::string> seen;
    std::uint64_t areaSize = 0;
    for (const BundleInput& input : inputs) {
        if (input.Name.empty()) {
            *error = "an entry needs a name";
            return false;
        }
        if (input.Name.size() > BundleMaxNameBytes) {
            *error = "name too long for a bundle entry (" + std::to_string(input.Name.size()) +
                     " bytes, at most 39): " + input.Name;
            return false;
        }
        // A reader ends the name at its first NUL, so a NUL inside would silently shorten it.
        if (input.Name.find('\0') != std::string::npos || input.Name.find('\\') != std::string::npos) {
            *error = "a bundle entry name holds no NUL or backslash: " + input.Name;
            return false;
        }
        // The control takes the first entry of a name, in any case, and never
        // sees a second one: refuse it rather than pack dead weight.
        if (!seen.insert(LowerAscii(input.Name)).second) {
            *error = "two entries named " + input.Name + " (names are compared without regard to case)";
            return false;
        }
        std::string problem = BitmapFileProblem(input.Data);
        if (!problem.empty()) {
            *error = input.Name + ": " + problem;
            return false;
        }
        areaSize += input.Data.size();
    }
    const std::uint64_t n = inputs.size();
    // Each entry costs 8 + 40 bytes of tables, so two entries put the data area at 12 + 2 * 48 =
    // 108. The sums are 64-bit so that the limit is tested before anything is narrowed to the
    // 32-bit fields.
    const std::uint64_t areaOffset = BundleHeaderBytes + n * (BundleRecordBytes + BundleNameFieldBytes);
    if (areaOffset + areaSize > 0xFFFFFFFFull) {
        *error = "the bundle would pass 4 GiB";
        return false;
    }
    std::vector<std::uint8_t>& out = *bundle;
    // The zero fill also terminates the names: at most 39 bytes are copied into a 40-byte field,
    // so at least one zero remains.
    out.assign(std::size_t(areaOffset), 0);
    out[0] = 'R';
    out[1] = 'G';
    Put16(out, 2, std::uint32_t(n));
    Put32(out, 4, std::uint32_t(areaOffset));
    Put32(out, 8, std::uint32_t(areaSize));
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::size_t record = BundleHeaderBytes + i * BundleRecordBytes;
        Put32(out, record, std::uint32_t(inputs[i].Data.size()));
        Put32(out, record + 4, offset);
        // All records come before all names. With two entries the records start at 12 and 20, the
        // name fields at 28 and 68.
        std::size_t field = BundleHeaderBytes + std::size_t(n) * BundleRecordBytes + i * BundleNameFieldBytes;
        std::memcpy(out.data() + field, inputs[i].Name.data(), inputs[i].Name.size());
        offset += std::uint32_t(inputs[i].Data.size());
    }
    // The data must follow in the same order as the loop above counted offsets: sizes 100 and 70
    // were recorded at offsets 0 and 100.
    for (const BundleInput& input : inputs) out.insert(out.end(), input.Data.begin(), input.Data.end());
    return true;
}

BundleListing DescribeBundle(const std::vector<std::uint8_t>& bytes) {
    BundleListing listing;
    listing.FileBytes = bytes.size();
    if (bytes.size() < BundleHeaderBytes) {
        listing.Problems.push_back("shorter than the 12-byte header (" + std::to_string(bytes.size()) + " bytes)");
        listing.NotABundle = true;
        return listing;
    }
    // 'R' is 0x52 and 'G' is 0x47; read low byte first they make 0x4752.
    if (Get16(bytes, 0) != 0x4752) {
        listing.Problems.push_back("wrong magic (not \"RG\"): not a bundle");
        listing.NotABundle = true;
        return listing;
    }
    listing.Count = std::uint16_t(Get16(bytes, 2));
    listing.AreaOffset = Get32(bytes, 4);
    listing.AreaSize = Get32(bytes, 8);
    // Widened before adding, since a damaged header can hold any values: 0xFFFFFFF0 + 0x20 would
    // wrap to 0x10 in 32 bits and could seem to match a short file.
    const std::uint64_t end = std::uint64_t(listing.AreaOffset) + listing.AreaSize;
    if (end != bytes.size())
        listing.Problems.push_back("file length " + std::to_string(bytes.size()) + " does not match the header (" +
                                   "data area at " + std::to_string(listing.AreaOffset) + " + " +
                                   std::to_string(listing.AreaSize) + " bytes = " + std::to_string(end) + ")");
    const std::uint64_t n = listing.Count;
    const std::uint64_t tablesEnd = BundleHeaderBytes + n * (BundleRecordBytes + BundleNameFieldBytes);
    // Only an overlap is reported; a gap between the tables and the data area passes.
    if (tablesEnd > listing.AreaOffset)
        listing.Problems.push_back("the entry and name tables (" + std::to_string(tablesEnd) +
                                   " bytes) run into the data area at " + std::to_string(listing.AreaOffset));
    std::set<std::string> seen;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t record = BundleHeaderBytes + i * BundleRecordBytes;
        const std::uint64_t field = BundleHeaderBytes + n * BundleRecordBytes + i * BundleNameFieldBytes;
        // Name fields lie after all the records, so a name field inside the file means its record
        // is inside too. With three entries in a 100-byte file, the names start at 36: entry 0
        // ends at 76 and is read, entry 1 would end at 116 and stops the loop.
        if (field + BundleNameFieldBytes > bytes.size()) {
            listing.Problems.push_back("the file ends inside the tables, at entry " + std::to_string(i));
            break;
        }
        BundleListing::Entry entry;
        entry.SizeBytes = Get32(bytes, std::size_t(record));
        entry.Offset = Get32(bytes, std::size_t(record + 4));
        const char* name = reinterpret_cast<const char*>(bytes.data() + field);
        // The search is bounded to the field, as a damaged name may run on without a NUL; then all
        // 40 bytes are taken as the name.
        const void* nul = std::memchr(name, 0, BundleNameFieldBytes);
        const std::string label = "entry " + std::to_string(i);
        if (nul == nullptr) {
            entry.Name.assign(name, BundleNameFieldBytes);
            listing.Problems.push_back(label + ": its name has no NUL within 40 bytes");
        } else {
            entry.Name.assign(name, static_cast<const char*>(nul));
            if (entry.Name.empty()) listing.Problems.push_back(label + ": empty name");
        }
        if (!seen.insert(LowerAscii(entry.Name)).second)
            listing.Problems.push_back(label + " (" + entry.Name + "): an earlier entry has the same name; never used");
        // The tests below form one chain, so an entry gets at most one complaint about its data.
        // An entry ending exactly at the end of the area fits.
        const std::uint64_t entryEnd = std::uint64_t(entry.Offset) + entry.SizeBytes;
        if (entryEnd > listing.AreaSize) {
            listing.Problems.push_back(label + " (" + entry.Name + "): bytes " + std::to_string(entry.Offset) +
                                       " to " + std::to_string(entryEnd) + " lie outside the data area of " +
                                       std::to_string(listing.AreaSize) + " bytes");
        } else if (entry.SizeBytes < 14 + 12) {
            listing.Problems.push_back(label + " (" + entry.Name + "): " + std::to_string(entry.SizeBytes) +
                                       " bytes, too small for a bitmap file");
        } else if (std::uint64_t(listing.AreaOffset) + entryEnd <= bytes.size()) {
            // Reached only when the entry's bytes are really in the file. An entry that fits the
            // area but runs past the end of a truncated file gets no message of its own, because
            // the length mismatch is already reported above.
            const auto* start = bytes.data() + listing.AreaOffset + entry.Offset;
            std::vector<std::uint8_t> data(start, start + entry.SizeBytes);
            std::string problem = BitmapFileProblem(data);
            if (!problem.empty()) listing.Problems.push_back(label + " (" + entry.Name + "): " + problem);
        }
        // Faulty entries are listed as well. The move comes last because the messages above still
        // use the name.
        listing.Entries.push_back(std::move(entry));
    }
    return listing;
}

int RunBundleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "tessel bundle: needs create or list (see tessel bundle --help)\n";
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        out << BundleHelpText();
        return 0;
    }
    // The subcommand word is dropped, so args[0] is OUT for create and FILE for list. The empty
    // check above is what makes begin() + 1 valid.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "create") return CreateCommand(rest, out, err);
    if (args[0] == "list") return ListCommand(rest, out, err);
    err << "tessel bundle: unknown subcommand '" << args[0] << "' (expected create or list)\n";
    return 2;
}

}  // namespace host
