/*
 * Fills an existing uninstall registry key with display details for the installed program. The
 * version comes from mx.exe in the folder, else from the running module, else from a fixed caption
 * version. The size is rounded up to kilobytes and capped at 32 bits. Each value write is checked
 * in turn, and the first one that fails raises an ERegistryException naming that value.
 */
#include "setup/UninstallEntry.h"

#include <limits>

#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "vcl/Exceptions.h"

namespace mx::setup {
namespace {

// The version the window's caption names, for a product file without one.
constexpr const char* kCaptionVersion = "1.80";
constexpr const char* kPublisher = "Merovex";

void Check(int error, const char* name) {
    if (error != 0) throw vcl::ERegistryException(std::string("Failed to set data for '") + name + "'");
}

} // namespace

void WriteUninstallDetails(platform::RegRoot root, const std::string& key, const std::string& installFolder,
                           std::uint64_t installedBytes) {
    std::string folder = installFolder;
    // Adds a backslash only when one is missing, so both "C:\App" and "C:\App\" give
    // "C:\App\mx.exe".
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    const std::string program = folder + "mx.exe";
    std::string version = platform::ProductVersionOf(program);
    if (version.empty()) version = platform::ProductVersionOf(platform::ModuleFileName());
    if (version.empty()) version = kCaptionVersion;
    // The size is in KB, and a DWORD.
    const std::uint64_t kilobytes =
        std::min<std::uint64_t>((installedBytes + 1023) / 1024, std::numeric_limits<std::uint32_t>::max());

    platform::RegKey entry;
    // A key that cannot be opened raises the same text as a failed write of DisplayVersion, the
    // first value written.
    if (entry.Open(root, key) != 0) throw vcl::ERegistryException("Failed to set data for 'DisplayVersion'");
    Check(entry.SetString("DisplayVersion", version), "DisplayVersion");
    Check(entry.SetString("Publisher", kPublisher), "Publisher");
    Check(entry.SetString("DisplayIcon", program), "DisplayIcon");
    Check(entry.SetString("InstallLocation", installFolder), "InstallLocation");
    // kilobytes rounds up, so 1 byte gives 1, 1024 gives 1 and 1025 gives 2. It is capped at the
    // 32-bit maximum, so this cast cannot wrap.
    Check(entry.SetDWord("EstimatedSize", static_cast<std::uint32_t>(kilobytes)), "EstimatedSize");
    Check(entry.SetDWord("NoModify", 1), "NoModify");
    Check(entry.SetDWord("NoRepair", 1), "NoRepair");
}

} // namespace mx::setup
