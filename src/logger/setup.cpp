/*
 * Builds the process's logger from its configuration. SetupLogger lays environment settings over
 * the app's defaults and creates a Core whose sampled lines go to standard output. If the file log
 * is enabled, every entry the Core gets also goes to a rotating file. The logger becomes the
 * global one and is returned with the configuration used.
 */
#include "logger/setup.h"

#include <algorithm>
#include <atomic>

#include "base/process.h"
#include "conf/envconf.h"
#include "logger/core.h"
#include "logger/rotating_file.h"

namespace marrowgate::logger {
namespace {

Result<Conf> newGlobalConf(std::string_view prefix, base::AppName app) {
  const Conf defaults = Conf::GetDefault(app);
  const auto fallBack = [&](Conf& conf) {
    // A filename that is left or set empty falls back to the app's own path.
    if (conf.FileLogFilename.empty()) conf.FileLogFilename = defaults.FileLogFilename;
  };
  ASSIGN_OR_RETURN(auto confs,
                   conf::envconf::InterpretWithOptions(
                       defaults, {std::string(prefix), base::ReadEnvironment()}, fallBack));
  return confs.at("");
}

// A file that cannot be written is reported when that begins, not with every entry.
Sink FileSink(const Conf& conf) {
  // A std::function must be copyable and a RotatingFile is not, so copies of the sink share one.
  // The size is shifted from MiB to bytes, 100 becoming 104857600, and the age counts days.
  const auto file = std::make_shared<RotatingFile>(
      RotationOptions{.Path = conf.FileLogFilename,
                      .MaxBytes = static_cast<uint64_t>(conf.FileLogMaxSize) << 20,
                      .MaxAge = base::Span(conf.FileLogMaxAge, std::chrono::days(1)),
                      .MaxBackups = conf.FileLogMaxBackups,
                      .Compress = conf.FileLogCompress});
  return [file, failing = std::make_shared<std::atomic<bool>>()](std::string_view line) {
    const Result<> written = file->Write(line);
    // The exchange stores this outcome and yields the one before, so only a change from success to
    // failure is reported. Of the outcomes fail, fail, success, fail, the first and the last are.
    // It is atomic because sinks are called from any thread.
    if (!failing->exchange(!written) && !written) {
      (void)base::WriteStdout(fmt::format("log write error: {}\n", written.error()));
    }
  };
}

}  // namespace

conf::Settings Conf::Rows() {
  using conf::kHidden;
  // The names allowed for the level must match kLevelNames, where SetupLogger looks them up. The
  // filename is empty here because GetDefault derives it from the app.
  return {
      {"logger.level", CONF_MEMBER(Level), "info",
       "required,oneof=debug info warn error panic fatal", kHidden},
      {"logger.development.enable", CONF_MEMBER(DevelopmentEnable), "false", "", kHidden},
      {"logger.encoding", CONF_MEMBER(Encoding), "json", "required,oneof=console json", kHidden},
      {"logger.file.log.enable", CONF_MEMBER(FileLogEnable), "false", "", kHidden},
      {"logger.file.log.filename", CONF_MEMBER(FileLogFilename), "", "", kHidden},
      {"logger.file.log.max.size", CONF_MEMBER(FileLogMaxSize), "100", "min=1", kHidden},
      {"logger.file.log.max.age", CONF_MEMBER(FileLogMaxAge), "0", "", kHidden},
      {"logger.file.log.max.backups", CONF_MEMBER(FileLogMaxBackups), "4", "", kHidden},
      {"logger.file.log.compress", CONF_MEMBER(FileLogCompress), "false", "", kHidden},
  };
}

Conf Conf::GetDefault(base::AppName app) {
  Conf conf = conf::Defaults<Conf>();
  conf.FileLogEnable = app == base::AppName::KestralePelmora;
  // The second argument names both the directory and the file: an app of kKestraleAll without a
  // default file log gets /var/log/marrowgate/kestrale/kestrale.log.
  conf.FileLogFilename =
      fmt::format("/var/log/{0}/{1}/{1}.log", conf.FileLogEnable ? "pelmora" : "marrowgate",
                  conf::kKestraleAll.Has(app) ? "kestrale" : String(app));
  return conf;
}

Result<AppLogger> SetupLogger(std::string_view prefix, base::AppName app) {
  ASSIGN_OR_RETURN(const Conf conf, newGlobalConf(prefix, app));
  // The position of the name is the value of the enum: "warn" is found at 2, which is Level::Warn.
  // A null Complete leaves that sink empty, and Core then skips it.
  const Logger log(std::make_shared<Core>(CoreOptions{
      .Level = static_cast<Level>(std::ranges::find(kLevelNames, conf.Level) - kLevelNames.begin()),
      .Development = conf.DevelopmentEnable,
      .Console = conf.Encoding == "console",
      .Sampled = [](std::string_view line) { (void)base::WriteStdout(line); },
      .Complete = conf.FileLogEnable ? FileSink(conf) : nullptr}));
  // Both copies share one Core, and so the sinks and sampling counts. Loggers taken from Global()
  // earlier keep their old one.
  ReplaceGlobal(log);
  return AppLogger{log, conf};
}

}  // namespace marrowgate::logger
