// helmora-probe: the developers' window into the model and the chart engine.
// One subcommand per line of the table below; scripts and benchmarks call it.
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

namespace {

struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run)(std::span<char*> args);
};

int Help(std::span<char*>);

constexpr Command kCommands[] = {
    {"help", "help                 this text", Help},
};

int Help(std::span<char*>)
{
    std::printf("usage: helmora-probe COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands)
        std::printf("  %.*s\n", int(c.usage.size()), c.usage.data());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Help({});
    for (const Command& c : kCommands)
        if (c.name == argv[1])
            return c.run(std::span<char*>(argv + 2, std::size_t(argc - 2)));
    std::fprintf(stderr, "helmora-probe: unknown command '%s' (try --help)\n", argv[1]);
    return 2;
}
