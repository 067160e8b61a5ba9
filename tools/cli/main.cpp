// corrodat-cli: the core library's jobs without a window. It parses the
// command line, runs one command through the core and prints the result;
// see usageText() for the commands.

#include "cliargs.h"
#include "clicommands.h"
#include "clioperator.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The same names as the program, so that the per-user data folder is
    // the program's own.
    QCoreApplication::setApplicationName(QStringLiteral("Corrodat"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corrodat"));

    const cli::CliOptions options = cli::parseCliArguments(QCoreApplication::arguments());
    if (options.help) {
        std::fputs(cli::usageText().toUtf8().constData(), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "corrodat-cli: %s\n%s", options.error.toUtf8().constData(),
                     cli::usageText().toUtf8().constData());
        return 2;
    }
    cli::CliOperator op(options.verbose);
    return cli::runCommand(options, op);
}
