#include "modes/registry_access.h"

#include "platform/open_key_deletion.h"
#include "platform/owned_registry_key.h"

#include <algorithm>
#include <vector>

std::wstring WideFromUtf16(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string Utf16FromWide(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

namespace {

LSTATUS SetValue(HKEY key, const RegistryValueData& value) {
    return RegSetValueExW(key, WideFromUtf16(value.name).c_str(), 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size()));
}

LSTATUS SetValues(HKEY key, const RegistryTree& tree) {
    for (const RegistryValueData& value : tree.values) {
        if (const LSTATUS status = SetValue(key, value); status != ERROR_SUCCESS) {
            return status;
        }
    }
    return ERROR_SUCCESS;
}

// Every key the tool opens below another is opened as itself, a registry link too: following a
// link would read, write or delete its target, which may be any key of the user's.
LSTATUS CreateSubkey(HKEY key, const std::u16string& name, OwnedRegistryKey& subkey) {
    return RegCreateKeyExW(key, WideFromUtf16(name).c_str(), 0, nullptr,
                           REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, nullptr,
                           subkey.Receive(), nullptr);
}

LSTATUS OpenSubkey(HKEY key, const wchar_t* name, REGSAM access, OwnedRegistryKey& subkey) {
    return RegOpenKeyExW(key, name, REG_OPTION_OPEN_LINK, access, subkey.Receive());
}

// A link holds its target's path in this value, which is how a key opened as itself shows it.
bool IsLinkValue(const RegistryValueData& value) {
    return value.type == REG_LINK && SameRegistryName(value.name, u"SymbolicLinkValue");
}

// What one walk reads keys into: the buffers grow to the longest name and data met so far, so
// that a key costs one RegQueryInfoKey and one call per value and subkey.
class KeyReader {
public:
    // The values of key and the names of its subkeys; a link gets neither.
    LSTATUS Read(HKEY key, RegistryTree& tree, std::vector<std::wstring>& subkeyNames) {
        DWORD subkeyCount = 0;
        DWORD longestSubkeyName = 0;
        DWORD valueCount = 0;
        DWORD longestValueName = 0;
        DWORD longestValueData = 0;
        LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeyCount,
                                          &longestSubkeyName, nullptr, &valueCount,
                                          &longestValueName, &longestValueData, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        Reserve(std::max(longestSubkeyName, longestValueName) + 1, longestValueData + 1);
        for (DWORD index = 0; index < valueCount; ++index) {
            DWORD nameLength = static_cast<DWORD>(name_.size());
            DWORD dataSize = static_cast<DWORD>(data_.size());
            DWORD type = 0;
            status = RegEnumValueW(key, index, name_.data(), &nameLength, nullptr, &type,
                                   data_.data(), &dataSize);
            if (status != ERROR_SUCCESS) {
                return status;
            }
            RegistryValueData& value = tree.values.emplace_back();
            value.name.assign(name_.data(), name_.data() + nameLength);
            value.type = type;
            if (IsLinkValue(value)) {
                tree.values.clear();
                tree.link = true;
                return ERROR_SUCCESS;
            }
            value.data.assign(data_.data(), data_.data() + dataSize);
        }
        for (DWORD index = 0; index < subkeyCount; ++index) {
            DWORD nameLength = static_cast<DWORD>(name_.size());
            status = RegEnumKeyExW(key, index, name_.data(), &nameLength, nullptr, nullptr,
                                   nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                return status;
            }
            subkeyNames.emplace_back(name_.data(), nameLength);
        }
        return ERROR_SUCCESS;
    }

private:
    void Reserve(std::size_t nameLength, std::size_t dataSize) {
        if (name_.size() < nameLength) {
            name_.resize(nameLength);
        }
        if (data_.size() < dataSize) {
            data_.resize(dataSize);
        }
    }

    std::vector<wchar_t> name_;
    std::vector<BYTE> data_;
};

// Reads the tree below key, at most depthLimit levels of keys; with deleting, each key read goes
// once its subkeys have, key too.
LSTATUS WalkRegistryTree(HKEY key, RegistryTree& tree, bool deleting, std::size_t depthLimit) {
    // The keys on the way down, each open with the names of its subkeys still to be read. A key
    // is finished before its next sibling is added to its parent, so that no pointer into a
    // parent's subkeys moves while it is in use.
    struct Level {
        OwnedRegistryKey key;
        RegistryTree* tree;
        std::vector<std::wstring> subkeyNames;
        std::size_t next = 0;
    };
    const REGSAM access = deleting ? KEY_READ | DELETE : KEY_READ;
    KeyReader reader;
    std::vector<Level> levels;
    levels.push_back({OwnedRegistryKey(), &tree, {}});
    if (const LSTATUS status = reader.Read(key, tree, levels.back().subkeyNames);
        status != ERROR_SUCCESS) {
        return status;
    }
    while (!levels.empty()) {
        Level& level = levels.back();
        const HKEY levelKey = level.key.Get() != nullptr ? level.key.Get() : key;
        if (level.next == level.subkeyNames.size()) {
            // A key that cannot go yet, one with a subkey this user may not read, is left to the
            // deletion of the whole scratch key.
            if (deleting) {
                DeleteOpenKey(levelKey);
            }
            levels.pop_back();
            continue;
        }
        const std::wstring& name = level.subkeyNames[level.next++];
        OwnedRegistryKey subkey;
        LSTATUS status = OpenSubkey(levelKey, name.c_str(), access, subkey);
        // A key this user may not read, which only the server can have made so, is left out
        // rather than ending the walk.
        if (status == ERROR_ACCESS_DENIED) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        if (levels.size() == depthLimit) {
            return ERROR_BADKEY;
        }
        level.tree->subkeys.push_back({Utf16FromWide(name), {}, {}});
        RegistryTree& subtree = level.tree->subkeys.back();
        std::vector<std::wstring> subkeyNames;
        status = reader.Read(subkey.Get(), subtree, subkeyNames);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        levels.push_back({std::move(subkey), &subtree, std::move(subkeyNames)});
    }
    return ERROR_SUCCESS;
}

// A key below a subkey of the key taken, taken whole by one job.
struct SubtreeJob {
    HKEY parent;
    const std::wstring* name;
    RegistryTree* tree;
    LSTATUS status = ERROR_SUCCESS;
    bool denied = false;
};

void TakeSubtree(void* jobs, std::size_t index) {
    SubtreeJob& job = (*static_cast<std::vector<SubtreeJob>*>(jobs))[index];
    OwnedRegistryKey key;
    job.status = OpenSubkey(job.parent, job.name->c_str(), KEY_READ | DELETE, key);
    if (job.status == ERROR_ACCESS_DENIED) {
        job.denied = true;
        job.status = ERROR_SUCCESS;
        return;
    }
    if (job.status == ERROR_SUCCESS) {
        job.tree->name = Utf16FromWide(*job.name);
        job.status = WalkRegistryTree(key.Get(), *job.tree, true, RegistryDepthLimit - 2);
    }
}

// A subkey of the key taken: open until its own subkeys, which are the jobs, have gone.
struct TakenSubkey {
    HKEY parent;
    std::wstring name;
    RegistryTree* tree;
    OwnedRegistryKey key;
    std::vector<std::wstring> subkeyNames;
    LSTATUS status = ERROR_SUCCESS;
    bool denied = false;
};

void ReadSubkey(void* subkeys, std::size_t index) {
    TakenSubkey& subkey = (*static_cast<std::vector<TakenSubkey>*>(subkeys))[index];
    subkey.status = OpenSubkey(subkey.parent, subkey.name.c_str(), KEY_READ | DELETE, subkey.key);
    if (subkey.status == ERROR_ACCESS_DENIED) {
        subkey.denied = true;
        subkey.status = ERROR_SUCCESS;
        return;
    }
    if (subkey.status == ERROR_SUCCESS) {
        subkey.tree->name = Utf16FromWide(subkey.name);
        KeyReader reader;
        subkey.status = reader.Read(subkey.key.Get(), *subkey.tree, subkey.subkeyNames);
    }
}

// The key, read here, and its subkeys, read by the workers, then the jobs for what lies below
// those.
LSTATUS ReadTopOfTree(HKEY key, RegistryTree& tree, std::vector<TakenSubkey>& subkeys,
                      std::vector<SubtreeJob>& jobs, WorkerThreads& workers) {
    KeyReader reader;
    std::vector<std::wstring> names;
    if (const LSTATUS status = reader.Read(key, tree, names); status != ERROR_SUCCESS) {
        return status;
    }
    tree.subkeys.resize(names.size());
    for (std::size_t index = 0; index < names.size(); ++index) {
        subkeys.push_back({key, std::move(names[index]), &tree.subkeys[index], {}, {}});
    }
    workers.RunEach(subkeys.size(), ReadSubkey, &subkeys);
    for (std::size_t index = 0; index < subkeys.size(); ++index) {
        TakenSubkey& subkey = subkeys[index];
        if (subkey.status != ERROR_SUCCESS) {
            return subkey.status;
        }
        RegistryTree& subtree = tree.subkeys[index];
        subtree.subkeys.resize(subkey.subkeyNames.size());
        for (std::size_t below = 0; below < subkey.subkeyNames.size(); ++below) {
            jobs.push_back({subkey.key.Get(), &subkey.subkeyNames[below], &subtree.subkeys[below]});
        }
    }
    return ERROR_SUCCESS;
}

// Drops the entries of subtrees that could not be opened, keeping the others in their order.
template <typename Denied>
void DropDenied(std::vector<RegistryTree>& subtrees, Denied denied) {
    std::size_t kept = 0;
    for (std::size_t index = 0; index < subtrees.size(); ++index) {
        if (denied(index)) {
            continue;
        }
        if (kept != index) {
            subtrees[kept] = std::move(subtrees[index]);
        }
        ++kept;
    }
    subtrees.resize(kept);
}

}  // namespace

LSTATUS ReadRegistryTree(HKEY key, RegistryTree& tree) {
    return WalkRegistryTree(key, tree, false, RegistryDepthLimit);
}

LSTATUS TakeRegistryTree(HKEY key, RegistryTree& tree, WorkerThreads& workers) {
    std::vector<TakenSubkey> subkeys;
    std::vector<SubtreeJob> jobs;
    if (const LSTATUS status = ReadTopOfTree(key, tree, subkeys, jobs, workers);
        status != ERROR_SUCCESS) {
        return status;
    }
    workers.RunEach(jobs.size(), TakeSubtree, &jobs);
    std::size_t job = 0;
    for (std::size_t index = 0; index < subkeys.size(); ++index) {
        const std::size_t first = job;
        job += subkeys[index].subkeyNames.size();
        for (std::size_t each = first; each < job; ++each) {
            if (jobs[each].status != ERROR_SUCCESS) {
                return jobs[each].status;
            }
        }
        DropDenied(tree.subkeys[index].subkeys,
                   [&](std::size_t below) { return jobs[first + below].denied; });
        // A key that cannot go yet, one with a subkey this user may not read, is left to the
        // deletion of the whole scratch key.
        if (!subkeys[index].denied) {
            DeleteOpenKey(subkeys[index].key.Get());
        }
    }
    DropDenied(tree.subkeys, [&](std::size_t index) { return subkeys[index].denied; });
    DeleteOpenKey(key);
    return ERROR_SUCCESS;
}

LSTATUS WriteRegistryTree(HKEY key, const RegistryTree& tree) {
    // The keys on the way down, each open with the index of its next subtree; a link is left out.
    struct Level {
        OwnedRegistryKey key;
        const RegistryTree* tree;
        std::size_t next = 0;
    };
    if (const LSTATUS status = SetValues(key, tree); status != ERROR_SUCCESS) {
        return status;
    }
    std::vector<Level> levels;
    levels.push_back({OwnedRegistryKey(), &tree});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.tree->subkeys.size()) {
            levels.pop_back();
            continue;
        }
        const RegistryTree& subtree = level.tree->subkeys[level.next++];
        if (subtree.link) {
            continue;
        }
        OwnedRegistryKey subkey;
        LSTATUS status =
            CreateSubkey(level.key.Get() != nullptr ? level.key.Get() : key, subtree.name, subkey);
        if (status == ERROR_SUCCESS) {
            status = SetValues(subkey.Get(), subtree);
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        levels.push_back({std::move(subkey), &subtree});
    }
    return ERROR_SUCCESS;
}

LSTATUS DeleteRegistryTree(HKEY parent, const std::wstring& name) {
    const REGSAM access = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE;
    std::vector<OwnedRegistryKey> levels(1);
    LSTATUS status = OpenSubkey(parent, name.c_str(), access, levels.back());
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Depth first: each key goes once its subkeys have gone, a link as itself. No depth limit:
    // without following links the walk ends, and a scratch key must go however deep it is.
    wchar_t subkeyName[256];
    while (!levels.empty()) {
        DWORD nameLength = sizeof subkeyName / sizeof subkeyName[0];
        status = RegEnumKeyExW(levels.back().Get(), 0, subkeyName, &nameLength, nullptr, nullptr,
                               nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            status = DeleteOpenKey(levels.back().Get());
            if (status != ERROR_SUCCESS) {
                return status;
            }
            levels.pop_back();
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        OwnedRegistryKey subkey;
        status = OpenSubkey(levels.back().Get(), subkeyName, access, subkey);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        levels.push_back(std::move(subkey));
    }
    return ERROR_SUCCESS;
}
