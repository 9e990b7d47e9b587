// The pipeline: statements formed by the statement former's thread,
// blocks written by the block writer's thread (file_output.h tells who
// owns what).
#include "recordio/pipeline.h"

#include "platform/threads.h"
#include "recordio/block_writer.h"
#include "recordio/write_queue.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {
namespace {

static_assert(file_buffer_size == block_size, "a file unit's buffer is one block");

class Pipeline final : public FileOutput {
 public:
  void write(UnitRecord& unit, StaticLayout layout, TransferList list) override {
    // A failure already met stops the run here, not at its next report.
    if (queued_statement_failed() || block_write_failed()) [[unlikely]] settle();
    if (!queue_write(unit, layout, list)) [[unlikely]] write_here(unit, layout, list);
  }

  // A list too long for a queue record: formed here once nothing queued
  // is in the making; the run produces the unit's blocks meanwhile.
  [[gnu::noinline]] void write_here(UnitRecord& unit, StaticLayout layout, TransferList list) {
    settle();
    form_statement_here(unit, layout, list);
  }

  void block_full(UnitRecord& unit) override { queue_block(unit.handle, unit.buffer.data(), &unit); }

  // A failed block write comes first: every block was formed before the
  // statement that failed, if one did. As at the write itself, the unit's
  // buffer then holds nothing put after it.
  void settle() override {
    const HeldStatementError statement = wait_for_writes();
    const HeldFailure held = wait_for_blocks();
    if (held.failure != platform::WriteFailure::none) {
      UnitRecord& unit = *static_cast<UnitRecord*>(held.owner);
      unit.position = 0;
      runtime::set_statement_context(runtime::StatementContext::write);
      runtime::set_report_name(unit.name);
      raise_write_failure(held.failure);
    }
    if (statement.error) {
      runtime::set_statement_context(runtime::StatementContext::write);
      runtime::set_report_name(statement.unit->name);
      runtime::raise_run_time_error(*statement.error);
    }
  }
};

Pipeline pipeline;

enum class State { untried, running, refused };
State state = State::untried;

// A child of fork has none of its parent's threads: it starts afresh.
void reset_in_child() {
  reset_statement_former_in_child();
  reset_block_writer_in_child();
  state = State::untried;
}

bool start() {
  if (state == State::untried) {
    static const bool fork_handled = platform::run_after_fork_in_child(reset_in_child);
    // Without the fork reset a child could wait on threads it lacks.
    const bool started = fork_handled && start_block_writer() && start_statement_former();
    state = started ? State::running : State::refused;
  }
  return state == State::running;
}

}  // namespace

FileOutput* pipeline_for(const UnitRecord& unit, const PipelineRule& rule) {
  if (state == State::refused) return nullptr;
  const int others_running = platform::runnable_threads() - 1;
  if (!pipeline_pays(rule, platform::is_regular_file(unit.handle), platform::usable_processors(),
                     others_running < 0 ? 0 : others_running)) {
    return nullptr;
  }
  return start() ? &pipeline : nullptr;
}

FileOutput* pipeline_in_use() { return state == State::running ? &pipeline : nullptr; }

}  // namespace floodeval::recordio
