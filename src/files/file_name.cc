#include "files/file_name.h"

#include <array>
#include <climits>
#include <vector>

#include "host/ascii_case.h"
#include "host/path_split.h"
#include "report/failure.h"

namespace topscan {

namespace {
constexpr std::size_t hostPathLimit = PATH_MAX - 1;  // PATH_MAX counts the terminating NUL

bool isReservedByte(unsigned char byte)
{
    constexpr std::string_view reserved = "\"+,:;<=>[]|";
    return byte < 32 || reserved.find(static_cast<char>(byte)) != std::string_view::npos;
}

void checkBytes(std::string_view name)
{
    for (const char c : name) {
        if (isReservedByte(static_cast<unsigned char>(c)))
            raiseFailure(failure::badFileName);
    }
    const std::string_view lastComponent = host::splitAtLastSeparator(name).lastComponent;
    if (lastComponent.find_first_of("*?") != std::string_view::npos)
        raiseFailure(failure::badFileName);
}

// Adds the components of `path` to `components`, dropping "." and letting ".." remove the
// component before it.
void resolveInto(std::vector<std::string_view>& components, std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") {
            if (components.empty())
                raiseFailure(failure::badFileName);
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
}
}  // namespace

bool namesMissingDevice(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> devices = {
        "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
    if (name.size() < 5 || name[4] != ':')
        return false;
    const std::string head = host::asciiUpperCased(name.substr(0, 4));
    for (const std::string_view device : devices) {
        if (head == device)
            return true;
    }
    return false;
}

std::string fullPathOf(std::string_view name, std::string_view currentDirectory)
{
    checkBytes(name);
    std::vector<std::string_view> components;
    if (name.front() != '/')
        resolveInto(components, currentDirectory);
    resolveInto(components, name);

    if (components.empty())
        return std::string(1, '/');
    std::string path;
    for (const std::string_view component : components) {
        path += '/';
        path += component;
    }
    if (path.size() > hostPathLimit)
        raiseFailure(failure::badFileName);
    return path;
}

}  // namespace topscan
