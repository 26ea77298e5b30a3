/*
 * Takes a program from its arguments to its exit. Main reads the flags, sets up the logger and
 * passes both to RunApp, which either writes a support bundle and exits or reads the configuration
 * and runs an App. The flags come first because HandleFlags exports the configuration file into
 * the environment, which has to happen before other threads exist.
 */
#include "shell/entry.h"

#include "base/process.h"
#include "logger/setup.h"
#include "shell/app.h"
#include "shell/flags.h"
#include "shell/shutdown.h"
#include "shell/support_bundle.h"

namespace marrowgate::shell {
namespace {

// Reports on a plain line, since it is also used before there is a logger.
template <typename T>
T OrExit(Result<T> result, std::string_view reason) {
  if (!result) {
    base::PrintPlainLine(fmt::format("{}: {}", reason, result.error()));
    base::Exit(1);
  }
  return std::move(*result);
}

[[noreturn]] void RunApp(base::AppName app, std::string_view version, const Flags& flags,
                         const logger::Logger& log) {
  log.Info("version", {{"version", version}});
  if (flags.SupportFlags.SupportEnable) {
    if (const Result<> written = RunSupportBundle(log, flags.SupportFlags, app); !written) {
      log.Fatal("exiting because of a support bundle error",
                {{"code", "support/error"}, {"error", written.error()}});
    }
    base::Exit(0);
  }
  App(OrExit(ReadUniversalConf(app, flags.YAMLConfPath), "exiting because of a config error"), log,
      std::string(version))
      .Run();
}

}  // namespace

void Main(base::AppName app, std::string_view version, int argc, char** argv) {
  // With argc 0 this gives an empty range instead of one that starts past its end.
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const Flags flags = OrExit(HandleFlags(app, arguments), "exiting because of a flag error");
  if (flags.VersionMode) {
    fmt::print("{}\n", version.empty() ? "0.0.0" : version);
    base::Exit(0);
  }

  if (!flags.SupportFlags.SupportEnable) HoldSignals();
  const logger::Logger log =
      OrExit(
          logger::SetupLogger(kEnvPrefix, app),
          fmt::format("exiting {} because logger configuration failed to initialize", String(app)))
          .Log.Named(String(app));
  try {
    RunApp(app, version, flags, log);
  } catch (const std::exception& failure) {
    log.Error("Recovered from panic", {{"error", failure.what()}});
    // The rethrow leaves Main, so the exported entries have to be undone before it.
    if (flags.Undo) flags.Undo();
    throw;
  }
}

}  // namespace marrowgate::shell
