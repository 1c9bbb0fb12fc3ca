;;; emacs_client.el --- Emacs with eglot as the language server's client  -*- lexical-binding: t -*-
;; Run in batch mode: opens MERVO_LSP_FILE, starts the server (MERVO_LSP_COMMAND, a JSON
;; list) through eglot, waits for the diagnostics Flymake shows, jumps to the definition
;; at MERVO_LSP_JUMP ("line,column", line from 1, column from 0), renames the name at
;; MERVO_LSP_RENAME ("line,column,new name"), shuts the server down as eglot does, and
;; writes what the editor shows to MERVO_LSP_RESULT as JSON. Every wait is bounded.
(require 'package)
(package-initialize)
(require 'eglot)
(require 'json)

(define-derived-mode mervo-mode prog-mode "MERVO"
  "Major mode for MERVO source files."
  (setq-local comment-start "\\ ")
  (setq-local comment-end " \\"))

(defun mervo-test-finish (result)
  (with-temp-file (getenv "MERVO_LSP_RESULT") (insert (json-encode result)))
  (kill-emacs 0))

(defun mervo-test-wait (seconds done)
  "Lets the server's messages in until DONE holds or SECONDS pass."
  (let ((deadline (+ (float-time) seconds)))
    (while (and (not (funcall done)) (< (float-time) deadline))
      (accept-process-output nil 0.05))))

(defun mervo-test-goto (line column)
  (goto-char (point-min))
  (forward-line (1- line))
  (forward-char column))

(defun mervo-test-diagnostics ()
  (mapcar (lambda (d)
            (save-excursion
              (goto-char (flymake-diagnostic-beg d))
              (list (cons 'line (line-number-at-pos)) (cons 'column (current-column))
                    (cons 'message (flymake-diagnostic-text d)))))
          (flymake-diagnostics)))

(defun mervo-test-run ()
  (let* ((file (getenv "MERVO_LSP_FILE"))
         (command (append (json-read-from-string (getenv "MERVO_LSP_COMMAND")) nil))
         (jump (mapcar #'string-to-number (split-string (getenv "MERVO_LSP_JUMP") ",")))
         (rename (split-string (getenv "MERVO_LSP_RENAME") ","))
         (eglot-sync-connect t)
         (eglot-connect-timeout 20)
         (xref-prompt-for-identifier nil)
         result)
    (find-file file)
    (mervo-mode)
    (let ((buffer (current-buffer)))
      (eglot '(mervo-mode) `(transient . ,(file-name-directory file)) 'eglot-lsp-server command "mervo")
      (mervo-test-wait 20 (lambda () (eglot-current-server)))
      (let ((server (eglot-current-server)))
        (unless server (error "eglot did not connect"))
        (mervo-test-wait 10 (lambda () (flymake-start) (flymake-diagnostics)))
        (push (cons 'diagnostics (vconcat (mervo-test-diagnostics))) result)
        ;; The definition: xref goes to the file and the place.
        (mervo-test-goto (nth 0 jump) (nth 1 jump))
        (call-interactively #'xref-find-definitions)
        (push (cons 'jump (list (cons 'file (buffer-file-name)) (cons 'line (line-number-at-pos))
                                (cons 'column (current-column))))
              result)
        ;; The rename, applied to the buffer.
        (switch-to-buffer buffer)
        (mervo-test-goto (string-to-number (nth 0 rename)) (string-to-number (nth 1 rename)))
        (eglot-rename (nth 2 rename))
        (push (cons 'renamed (buffer-substring-no-properties (point-min) (point-max))) result)
        ;; Shut down as a user does; eglot sends shutdown and exit with null params. Its
        ;; log tells whether the server answered without an error and exit went out.
        (let ((process (jsonrpc--process server)))
          (eglot-shutdown server nil nil t)
          (mervo-test-wait 10 (lambda () (not (process-live-p process))))
          (with-current-buffer (jsonrpc-events-buffer server)
            (let ((log (buffer-string)))
              (push (cons 'errorAnswers (if (string-match-p "\\[server-reply\\][^\n]*ERROR" log) t :json-false))
                    result)
              (push (cons 'shutdownAnswered
                          (if (and (string-match ":method \"shutdown\"" log)
                                   (string-match-p "(:id [0-9]+ :jsonrpc \"2.0\" :result nil)" log (match-end 0)))
                              t :json-false))
                    result)
              (push (cons 'exitSent (if (string-match-p ":method \"exit\"" log) t :json-false)) result)))
          (push (cons 'status (process-exit-status process)) result)
          (push (cons 'signalled (if (eq (process-status process) 'signal) t :json-false)) result))))
    (mervo-test-finish result)))

(condition-case failure
    (mervo-test-run)
  (error (mervo-test-finish (list (cons 'error (error-message-string failure))))))
