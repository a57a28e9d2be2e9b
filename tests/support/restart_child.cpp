// Stands in for the program when a test restarts it for real: writes its
// command line and the descriptors it holds open into "restart-child.txt"
// in its home folder, then exits. No Qt and no C++ streams, so nothing but
// the dynamic loader has opened files before the listing is taken.
//
// The report, one entry a line:
//   arg <text>            every argument, the program name first
//   fd <number> <target>  every open descriptor and what it points at
//   SigBlk: <hex>         the blocked signals, as /proc/self/status has them
//   SigIgn: <hex>         the ignored signals, likewise
//   sid <number>          the session it runs in

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string descriptor_target(int fd)
{
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer - 1);
    return length < 0 ? std::string("?") : std::string(buffer, std::size_t(length));
}

// Taken before the report file is opened, leaving out the listing's own
// descriptor.
std::vector<int> open_descriptors()
{
    std::vector<int> fds;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return fds;
    const int own = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            fds.push_back(fd);
    }
    closedir(dir);
    return fds;
}

// The "SigBlk:" and "SigIgn:" lines of /proc/self/status, read after the
// descriptors were listed.
std::string signal_lines()
{
    std::string lines;
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return lines;
    char line[512];
    while (std::fgets(line, sizeof line, status)) {
        const std::string text(line);
        if (text.rfind("SigBlk:", 0) == 0 || text.rfind("SigIgn:", 0) == 0)
            lines += text;
    }
    std::fclose(status);
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    std::string report;
    for (int i = 0; i < argc; ++i)
        report += std::string("arg ") + argv[i] + "\n";
    for (const int fd : open_descriptors())
        report += "fd " + std::to_string(fd) + " " + descriptor_target(fd) + "\n";
    report += signal_lines();
    report += "sid " + std::to_string(getsid(0)) + "\n";

    const char *home = std::getenv("HOME");
    if (!home)
        return 2;
    // Written under a temporary name and renamed, so the test never reads
    // half a report.
    const std::string final_path = std::string(home) + "/restart-child.txt";
    const std::string temp_path = final_path + ".part";
    std::FILE *out = std::fopen(temp_path.c_str(), "w");
    if (!out)
        return 3;
    const bool written = std::fwrite(report.data(), 1, report.size(), out) == report.size();
    if (std::fclose(out) != 0 || !written)
        return 4;
    return std::rename(temp_path.c_str(), final_path.c_str()) == 0 ? 0 : 5;
}
