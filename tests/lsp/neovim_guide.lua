-- The tools guide's Neovim set-up as a user has it: loaded as init.lua, with mervo-lsp on
-- the search path. This script then opens MERVO_LSP_FILE, waits for the diagnostics,
-- uses the keys the set-up maps (]d to the error, gd to the definition of the name at
-- MERVO_LSP_JUMP, "line,column"), stops the server, opens MERVO_LSP_OTHER and checks
-- that a server serves it again, and writes what it saw to MERVO_LSP_RESULT as JSON.
local function finish(result)
  local out = assert(io.open(vim.env.MERVO_LSP_RESULT, "w"))
  out:write(vim.fn.json_encode(result))
  out:close()
  vim.cmd("qall!")
end

local function clients_of(buffer)
  if vim.lsp.get_clients then return vim.lsp.get_clients({ bufnr = buffer }) end
  return vim.tbl_values(vim.lsp.buf_get_clients(buffer))
end

local function cursor()
  local at = vim.api.nvim_win_get_cursor(0)
  return { file = vim.api.nvim_buf_get_name(0), line = at[1], column = at[2] }
end

local function run()
  vim.cmd("edit " .. vim.fn.fnameescape(vim.env.MERVO_LSP_FILE))
  local buffer = vim.api.nvim_get_current_buf()
  vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
  local result = { diagnostics = #vim.diagnostic.get(buffer) }

  vim.api.nvim_win_set_cursor(0, { 1, 0 })
  vim.api.nvim_feedkeys("]d", "x", false)
  result.next_diagnostic = cursor()

  local line, column = vim.env.MERVO_LSP_JUMP:match("(%d+),(%d+)")
  vim.api.nvim_win_set_cursor(0, { tonumber(line), tonumber(column) })
  vim.api.nvim_feedkeys("gd", "x", false)
  vim.wait(10000, function() return vim.api.nvim_get_current_buf() ~= buffer end, 20)
  result.jump = cursor()

  local first = clients_of(buffer)[1]
  vim.lsp.stop_client(first.id)
  vim.wait(10000, function() return first.is_stopped() end, 20)
  vim.cmd("edit " .. vim.fn.fnameescape(vim.env.MERVO_LSP_OTHER))
  local other = vim.api.nvim_get_current_buf()
  vim.wait(10000, function() return #clients_of(other) > 0 and #vim.diagnostic.get(other) > 0 end, 20)
  result.served_again = #clients_of(other) > 0 and clients_of(other)[1].id ~= first.id
  result.other_diagnostics = #vim.diagnostic.get(other)
  finish(result)
end

local ok, failure = pcall(run)
if not ok then finish({ error = tostring(failure) }) end
