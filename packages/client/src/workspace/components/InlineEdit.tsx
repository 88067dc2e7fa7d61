import { useRef, useState } from 'react';
import { Button } from '../../core/ui/Button';
import { Icon } from '../../core/ui/Icon';
import { Input } from '../../core/ui/Input';
import { iconSize } from './sidebarCounts';

export interface RenameInputProps {
  initial: string;
  /** Called once, with the trimmed text, when it is not empty. */
  onCommit: (text: string) => void;
  onClose: () => void;
  withButton?: boolean;
}

/** An input that replaces a title: Enter, leaving it or its button ends the edit exactly once. */
export function RenameInput({ initial, onCommit, onClose, withButton }: RenameInputProps) {
  const [text, setText] = useState(initial);
  const done = useRef(false);
  const finish = () => {
    if (done.current) return;
    done.current = true;
    const trimmed = text.trim();
    if (trimmed) onCommit(trimmed);
    onClose();
  };
  return (
    <div className="sidebar-inline">
      <Input value={text} focus onChange={setText} onEnter={finish} onBlur={finish} className="sidebar-input" />
      {withButton && (
        <Button size="icon" variant="ghost" onMouseDown={(e) => e.preventDefault()} onClick={finish}>
          <Icon name="save" size={iconSize(24)} />
        </Button>
      )}
    </div>
  );
}

export interface CreateEntryProps {
  label: string;
  open: boolean;
  onOpen: () => void;
  /** Closes the input; called 150 ms after it loses the focus. */
  onClose: () => void;
  /** Resolves when created; rejects to keep the input open with its text. */
  onCreate: (text: string) => Promise<unknown>;
  className?: string;
}

/** "+ New …" line that turns into an input with a plus button. */
export function CreateEntry({ label, open, onOpen, onClose, onCreate, className }: CreateEntryProps) {
  const [text, setText] = useState('');
  const [creating, setCreating] = useState(false);
  const submit = async () => {
    const trimmed = text.trim();
    if (!trimmed || creating) return;
    setCreating(true);
    try {
      await onCreate(trimmed);
      setText('');
      onClose();
    } catch (err) {
      console.error('[create]', err);
    } finally {
      setCreating(false);
    }
  };
  if (!open) {
    return (
      <button type="button" className={`sidebar-create ${className ?? ''}`} onClick={onOpen}>
        + {label}
      </button>
    );
  }
  return (
    <div className={`sidebar-inline ${className ?? ''}`}>
      <Input
        value={text}
        placeholder={label}
        focus
        onChange={setText}
        onEnter={submit}
        onBlur={() =>
          // Late enough for a click on the plus button to be handled first.
          setTimeout(() => {
            setText('');
            onClose();
          }, 150)
        }
        className="sidebar-input"
      />
      <Button
        size="icon"
        variant="ghost"
        disabled={creating || !text.trim()}
        onMouseDown={(e) => e.preventDefault()}
        onClick={submit}
      >
        <Icon name="plus" size={iconSize(24)} />
      </Button>
    </div>
  );
}
