/*
 * Implements the handles through which code logs, and holds the process-wide one. Named and With
 * change only a copy, which shares its parent's Core. Write joins the handle's name and context to
 * the call's fields and passes them to that Core.
 */
#include "logger/logger.h"

#include "base/guarded.h"
#include "base/process.h"
#include "logger/core.h"

namespace marrowgate::logger {
namespace {

base::Guarded<Logger>& GlobalLogger() {
  static auto& logger = *new base::Guarded<Logger>;  // threads may log while the process ends
  return logger;
}

}  // namespace

Logger::Logger(std::shared_ptr<Core> core)
    : core_(std::move(core)), level_(core_->MinimumLevel()) {}

Logger Logger::Named(std::string_view name) const {
  Logger child = *this;
  if (!name_.empty()) child.name_ += '.';
  child.name_ += name;
  return child;
}

Logger Logger::With(Fields fields) const {
  Logger child = *this;
  // Encoding once here spares each later entry the work.
  if (core_) child.context_ += core_->EncodeFields(fields);
  return child;
}

void Logger::Panic(std::string_view message, Fields fields, Where where) const {
  // A level that is not enabled drops the entry, but the process still ends.
  Log(Level::Panic, message, fields, where);
  base::Exit(1);
}

void Logger::Fatal(std::string_view message, Fields fields, Where where) const {
  Log(Level::Fatal, message, fields, where);
  base::Exit(1);
}

void Logger::Write(Level level, std::string_view message, Fields fields, Where where) const {
  // Log checks Enabled first, so core_ is set here.
  core_->Write({level, base::Now(), name_, where, message, context_, fields});
}

Logger Global() { return *GlobalLogger().Lock(); }

void ReplaceGlobal(Logger logger) { *GlobalLogger().Lock() = std::move(logger); }

}  // namespace marrowgate::logger
