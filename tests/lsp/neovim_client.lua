-- A real editor as the language server's client: Neovim, headless, opens the file
-- named by MERVO_LSP_FILE, starts the server (MERVO_LSP_COMMAND, a JSON list) through
-- its built-in client, waits for the diagnostics, jumps to the definition of the name
-- at MERVO_LSP_JUMP ("line,column", line from 1, column from 0), stops the server, and
-- writes what the editor shows and the server's exit status to MERVO_LSP_RESULT as JSON.
-- Every wait is bounded.
local function finish(result)
  local out = assert(io.open(vim.env.MERVO_LSP_RESULT, "w"))
  out:write(vim.fn.json_encode(result))
  out:close()
  vim.cmd("qall!")
end

local function run()
  local file = vim.env.MERVO_LSP_FILE
  vim.cmd("edit " .. vim.fn.fnameescape(file))
  local buffer = vim.api.nvim_get_current_buf()
  local exit_code
  local client = vim.lsp.start_client({
    name = "mervo-lsp",
    cmd = vim.fn.json_decode(vim.env.MERVO_LSP_COMMAND),
    root_dir = vim.fn.fnamemodify(file, ":p:h"),
    on_exit = function(code) exit_code = code end,
  })
  assert(client, "the language client did not start")
  vim.lsp.buf_attach_client(buffer, client)

  vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
  local diagnostics = {}
  for _, shown in ipairs(vim.diagnostic.get(buffer)) do
    table.insert(diagnostics, {
      lnum = shown.lnum, col = shown.col, end_lnum = shown.end_lnum, end_col = shown.end_col,
      severity = shown.severity, message = shown.message, source = shown.source, code = shown.code,
    })
  end

  local line, column = vim.env.MERVO_LSP_JUMP:match("(%d+),(%d+)")
  vim.api.nvim_win_set_cursor(0, { tonumber(line), tonumber(column) })
  local before = vim.api.nvim_win_get_cursor(0)
  vim.lsp.buf.definition()
  vim.wait(10000, function()
    local now = vim.api.nvim_win_get_cursor(0)
    return vim.api.nvim_get_current_buf() ~= buffer or now[1] ~= before[1] or now[2] ~= before[2]
  end, 20)
  local at = vim.api.nvim_win_get_cursor(0)
  local jump = { file = vim.api.nvim_buf_get_name(0), line = at[1], column = at[2] }

  vim.lsp.stop_client(client)
  vim.wait(10000, function() return exit_code ~= nil end, 20)
  finish({ diagnostics = diagnostics, jump = jump, exit_code = exit_code or -1 })
end

local ok, failure = pcall(run)
if not ok then finish({ error = tostring(failure) }) end
