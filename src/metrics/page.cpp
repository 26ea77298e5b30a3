/*
 * Writes metric families out as a text page and reads such a page back. ServePage has Exposition
 * render the families and then compresses the body if the request allows it. ParsePage goes line
 * by line: a LineReader cuts the line into words, ReadComment notes a family's type, ReadSample
 * adds a sample, and both fill one map keyed by family name. A type is applied while samples are
 * read, so a TYPE line has to precede its samples.
 */
#include "metrics/page.h"

#include <algorithm>

#include "base/gzip.h"
#include "base/text.h"

namespace marrowgate::metrics {
namespace {

// A coding may carry a weight after a semicolon: `gzip;q=0.5` is accepted and `gzip;q=0` refused.
// A weight that does not parse counts as 0, so it refuses too.
bool AcceptsGzip(std::string_view header) {
  return std::ranges::any_of(base::Split(header, ','), [](std::string_view coding) {
    const auto parts = base::Split(coding, ';');
    const std::string_view weight = parts.size() > 1 ? base::Trim(parts[1]) : "";
    const bool refused =
        weight.starts_with("q=") && base::ParseFloat(weight.substr(2)).value_or(0) == 0;
    return base::Trim(parts[0]) == "gzip" && !refused;
  });
}

// Walks along one line. The rest is kept trimmed, so callers need not skip blanks between tokens.
// It is a view, so the text must outlive the reader.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(base::Trim(line)) {}

  bool AtEnd() const { return rest_.empty(); }

  bool Take(char c) {
    if (!rest_.starts_with(c)) return false;
    rest_ = base::Trim(rest_.substr(1));
    return true;
  }

  /// A bare word, or a quoted text with its escapes undone.
  Result<std::string> Word() {
    std::string word;
    size_t end = std::min(rest_.find_first_of(" \t{}=,"), rest_.size());
    if (rest_.starts_with('"')) {
      for (end = 1; end < rest_.size() && rest_[end] != '"'; ++end) {
        // The character after a backslash is taken as it stands, except that `\n` becomes a line
        // break. A backslash at the very end escapes nothing, which keeps the index in range.
        const bool escaped = rest_[end] == '\\' && end + 1 < rest_.size();
        end += escaped;
        word += escaped && rest_[end] == 'n' ? '\n' : rest_[end];
      }
      if (end++ == rest_.size()) return Fail("unterminated text");
    } else {
      if (end == 0) return Fail("expected a name or a value");
      word = rest_.substr(0, end);
    }
    rest_ = base::Trim(rest_.substr(end));
    return word;
  }

 private:
  std::string_view rest_;
};

using Families = std::map<std::string, MetricFamily>;

void ReadComment(LineReader& line, Families& families) {
  if (line.Word().value_or("") != "TYPE") return;
  MetricFamily& family = families[line.Word().value_or("")];
  const std::string type = line.Word().value_or("");
  if (type == "counter") family.type = MetricType::Counter;
  if (type == "gauge") family.type = MetricType::Gauge;
}

// A name that needs quotes stands among the labels: {"a.b",c="d"} 1
Result<> ReadSample(LineReader& line, Families& families) {
  // Word fails on a leading '{' and takes nothing, so the name stays empty until a label without
  // '=' supplies it.
  std::string name = line.Word().value_or("");
  prometheus::ClientMetric sample;
  // The comma is taken if it is there, so a trailing one is accepted. If the line ends without
  // '}', Word fails and that ends the loop.
  for (bool inLabels = line.Take('{'); inLabels && !line.Take('}'); line.Take(',')) {
    ASSIGN_OR_RETURN(std::string label, line.Word());
    if (line.Take('=')) {
      ASSIGN_OR_RETURN(std::string value, line.Word());
      sample.label.push_back({std::move(label), std::move(value)});
    } else if (name.empty()) {
      name = std::move(label);
    } else {
      return Fail("expected '=' after label name");
    }
  }
  ASSIGN_OR_RETURN(const double value, line.Word().and_then(base::ParseFloat),
                   "expected float as value");

  MetricFamily& family = families[name];
  if (family.type == MetricType::Counter) sample.counter.value = value;
  if (family.type == MetricType::Gauge) sample.gauge.value = value;
  family.metric.push_back(std::move(sample));
  return {};
}

}  // namespace

httpserver::Response ServePage(std::vector<MetricFamily> families,
                               const httpserver::Request& request) {
  httpserver::Response response{
      .Body = Exposition(std::move(families)),
      .Headers = {{"Content-Type", "text/plain; version=0.0.4; charset=utf-8"}}};
  if (AcceptsGzip(request.Header("accept-encoding"))) {
    response.Body = base::Gzip(response.Body);
    response.Headers["Content-Encoding"] = "gzip";
  }
  return response;
}

Result<std::vector<MetricFamily>> ParsePage(std::string_view text) {
  Families families;
  int number = 0;
  for (const std::string_view written : base::Split(text, '\n')) {
    LineReader line(written);
    // Blank lines and comments count too, so the number in an error is the line's place in the
    // text, from 1.
    ++number;
    if (line.Take('#')) {
      ReadComment(line, families);
    } else if (!line.AtEnd()) {
      RETURN_IF_ERROR(ReadSample(line, families), "text format parsing error in line {}", number);
    }
  }
  std::vector<MetricFamily> sampled;
  // Families get their names only here, from the map's keys. One that was declared but has no
  // samples is dropped.
  for (auto& [name, family] : families) {
    family.name = name;
    if (!family.metric.empty()) sampled.push_back(std::move(family));
  }
  return sampled;
}

}  // namespace marrowgate::metrics
