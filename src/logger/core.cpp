/*
 * Turns a log entry into one line of JSON or console text and hands it to the sinks. Core::Write
 * asks Sample whether the sampled sink gets the entry, gives up before encoding if no sink wants
 * it, and otherwise encodes once for both. Fields pass through AppendFields and ValueWriter, which
 * call each other for nested objects. EncodeFields takes the same path, so a logger's stored
 * context fits into a line unchanged. The counts behind Sample are the only state that changes,
 * and they are locked.
 */
#include "logger/core.h"

#include "base/json_text.h"
#include "base/text.h"
#include "base/time_text.h"

namespace marrowgate::logger {
namespace {

using base::Buffer;

// Within one window entries 1 to 100 pass, then the 200th, the 300th and so on, so 250 equal
// entries give 101 lines.
constexpr uint64_t kSampleFirst = 100;
constexpr uint64_t kSampleThereafter = 100;

void AppendText(Buffer& out, std::string_view text) {
  base::AppendJsonString(out, text, base::EscapeHtml::No);
}

void AppendFields(Buffer& out, Fields fields, const CoreOptions& options);

struct ValueWriter {
  void operator()(std::string_view text) const { AppendText(Out, text); }
  void operator()(bool truth) const { Out.Append(truth ? "true" : "false"); }
  void operator()(int64_t number) const { base::AppendJsonNumber(Out, number); }
  void operator()(uint64_t number) const { base::AppendJsonNumber(Out, number); }

  void operator()(double number) const {
    // JSON has no form for infinities or NaN, so a number that cannot be appended becomes quoted
    // text such as "nan".
    if (!base::AppendJsonNumber(Out, number)) AppendText(Out, fmt::format("{}", number));
  }

  void operator()(base::Duration duration) const {
    // 1500 ms is written as the text "1.5s" in development and as the number 1.5, in seconds,
    // otherwise.
    if (Options.Development) return AppendText(Out, base::FormatDuration(duration));
    (*this)(std::chrono::duration<double>(duration).count());
  }

  void operator()(Field::TextList texts) const {
    Out.Append('[');
    for (const std::string& text : texts) {
      if (&text != texts.data()) Out.Append(',');
      AppendText(Out, text);
    }
    Out.Append(']');
  }

  void operator()(Field::Object object) const {
    Buffer members;
    object.Describe(object.Self, [&](Fields fields) { AppendFields(members, fields, Options); });
    // Each member brings its leading separator, "," or ", ". The first quote opens the first key,
    // so cutting there drops the separator in either style.
    Out.Append(fmt::format("{{{}}}", members.View().substr(members.View().find('"'))));
  }

  Buffer& Out;
  const CoreOptions& Options;
};

// Every field is written with the comma that goes before it.
void AppendFields(Buffer& out, Fields fields, const CoreOptions& options) {
  for (const Field& field : fields) {
    out.Append(options.Console ? ", " : ",");
    AppendText(out, field.Key);
    out.Append(options.Console ? ": " : ":");
    std::visit(ValueWriter{out, options}, field.Value);
  }
}

std::string LevelText(Level level, bool development) {
  // The level's number is the index, so kLevelNames must keep the order of the enum.
  const std::string_view name = kLevelNames[static_cast<size_t>(level)];
  return development ? base::ToUpper(name) : std::string(name);
}

std::string TimeText(base::Time time) {
  const std::string zone = base::FormatLocal(time, "%z");
  return fmt::format("{}.{:03}{}", base::FormatLocal(time, "%Y-%m-%dT%H:%M:%S"),
                     base::UnixMillis(time) % 1000, zone == "+0000" ? "Z" : zone);
}

// The last directory, the file and the line.
std::string CallerText(const std::source_location& caller) {
  const std::string_view path = caller.file_name();
  // "src/logger/core.cpp" becomes "logger/core.cpp". With a single slash inside the path the inner
  // search finds nothing, npos + 1 wraps to 0, and the whole path stays.
  return fmt::format("{}:{}", path.substr(path.rfind('/', path.rfind('/') - 1) + 1), caller.line());
}

void EncodeJson(Buffer& out, const Entry& entry, const CoreOptions& options) {
  const auto append = [&](std::string_view key, std::string_view shortKey, std::string_view text) {
    AppendFields(out, {{options.Development ? shortKey : key, text}}, options);
  };
  // The level is written by hand because AppendFields would put a comma before the first member.
  out.Append(options.Development ? "{\"L\":" : "{\"level\":");
  AppendText(out, LevelText(entry.Level, options.Development));
  append("ts", "T", TimeText(entry.Time));
  if (!entry.Name.empty()) append("logger", "N", entry.Name);
  append("caller", "C", CallerText(entry.Caller));
  append("msg", "M", entry.Message);
  // The context was encoded by EncodeFields with these same options and begins with its own comma,
  // so it is pasted in as it is.
  out.Append(entry.Context);
  AppendFields(out, entry.Fields, options);
  out.Append("}\n");
}

void EncodeConsole(Buffer& out, const Entry& entry, const CoreOptions& options) {
  out.Append(fmt::format("{}\t{}\t{}{}{}\t{}", TimeText(entry.Time),
                         LevelText(entry.Level, options.Development), entry.Name,
                         entry.Name.empty() ? "" : "\t", CallerText(entry.Caller), entry.Message));
  Buffer fields;
  fields.Append(entry.Context);
  AppendFields(fields, entry.Fields, options);
  // Console fields start with ", ", and these two characters are cut before the braces go round.
  if (!fields.Empty()) out.Append(fmt::format("\t{{{}}}", fields.View().substr(2)));
  out.Append('\n');
}

}  // namespace

void Core::Write(const Entry& entry) {
  const bool sampled = options_.Sampled && Sample(entry);
  if (!sampled && !options_.Complete) return;
  Buffer line;
  (options_.Console ? EncodeConsole : EncodeJson)(line, entry, options_);
  // The line lives in a local buffer, so a sink that keeps it must copy it.
  if (options_.Complete) options_.Complete(line.View());
  if (sampled) options_.Sampled(line.View());
}

std::string Core::EncodeFields(Fields fields) const {
  Buffer out;
  AppendFields(out, fields, options_);
  return std::string(out.View());
}

bool Core::Sample(const Entry& entry) {
  // Logger name and fields do not count, so entries that differ only in these are repeats.
  // Messages whose hashes meet in one slot share its count.
  const size_t hash =
      std::hash<std::string_view>()(entry.Message) + static_cast<size_t>(entry.Level);
  const auto counts = counts_.Lock();
  Count& count = (*counts)[hash % counts->size()];
  constexpr std::chrono::seconds kTick(1);
  // ResetAt lies one second after the entry that opened the window. An entry slightly out of order
  // still counts in it, but after a larger jump back the window would stay open too long. With
  // ResetAt at 11 s, an entry at 9.5 s counts on and one at 8.5 s starts afresh.
  const bool clockWentBack = count.ResetAt - entry.Time > 2 * kTick;
  if (entry.Time >= count.ResetAt || clockWentBack) count = {.ResetAt = entry.Time + kTick};
  ++count.Entries;
  return count.Entries <= kSampleFirst || (count.Entries - kSampleFirst) % kSampleThereafter == 0;
}

}  // namespace marrowgate::logger
