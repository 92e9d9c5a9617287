/*
 * Parses profile text into sections of entries, changes or appends one key, and formats every
 * section back. Comments and lines without "=" are kept as entries with no value, so Format writes
 * them back trimmed but otherwise whole. Entries above the first header go into an unnamed
 * section, which is written without a header. UpdateIniText matches sections and keys with
 * SameFolded.
 */
#include "platform/posix/IniText.h"

#include <optional>
#include <vector>

#include "platform/posix/StandinSettings.h"

namespace mx::platform::posix {

namespace {

// The comment flag keeps a ";" line out of key matching even when it holds "=".
struct Entry {
    std::string name;
    std::optional<std::string> value; // none for comments and lines without "="
    bool comment = false;
};

struct Section {
    std::optional<std::string> name; // none for the entries above the first section
    std::vector<Entry> entries;
};

std::string Trim(const std::string& text) {
    const char* blanks = " \t";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // An all-blank line becomes "", which Parse then skips.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<Section> Parse(const std::string& text) {
    std::vector<Section> sections;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Trim removes only spaces and tabs, so the CR of a CRLF line end is dropped here first.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = Trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // A header without "]" takes the rest of the line, so "[Main" is "Main". Text after
            // "]" is lost: "[A] x" is "A".
            sections.push_back({Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
            continue;
        }
        // Created once, only for entries before any header.
        if (sections.empty()) sections.push_back({});
        Entry entry;
        std::size_t equals = line.find('=');
        // Tested before "=", so ";a=b" stays a comment and is never split.
        if (line.front() == ';') {
            entry.name = line;
            entry.comment = true;
        } else if (equals == std::string::npos) {
            entry.name = line;
        } else {
            // Only the first "=" splits: "a = b=c" gives name "a" and value "b=c".
            entry.name = Trim(line.substr(0, equals));
            entry.value = Trim(line.substr(equals + 1));
        }
        sections.back().entries.push_back(std::move(entry));
    }
    return sections;
}

std::string Format(const std::vector<Section>& sections) {
    std::string text;
    for (const auto& section : sections) {
        // Every line ends in CRLF, whatever the input used.
        if (section.name) text += "[" + *section.name + "]\r\n";
        for (const auto& entry : section.entries)
            text += entry.name + (entry.value ? "=" + *entry.value : std::string()) + "\r\n";
    }
    return text;
}

} // namespace

std::string UpdateIniText(const std::string& text, const std::string& section, const std::string& key,
                          const std::string& value) {
    std::vector<Section> sections = Parse(text);
    const std::string sectionName = Trim(section);
    const std::string keyName = Trim(key);
    Section* target = nullptr;
    for (auto& s : sections)
        if (s.name && SameFolded(*s.name, sectionName)) {
            target = &s;
            break;
        }
    // The new section goes at the end, named with the trimmed name.
    if (!target) target = &sections.emplace_back(Section{sectionName, {}});
    for (auto& entry : target->entries)
        if (!entry.comment && SameFolded(entry.name, keyName)) {
            // Only the first matching key changes; it keeps its spelling, and the value is stored
            // untrimmed.
            entry.value = value;
            return Format(sections);
        }
    // A new key goes after everything already in the section, comments included.
    target->entries.push_back({keyName, value});
    return Format(sections);
}

} // namespace mx::platform::posix
