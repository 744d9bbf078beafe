// Shared elements of every screen.

import type { ButtonHTMLAttributes, ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { progressValue } from './logic';
import type { BadgeTone, Notice, Tag } from './view';

export function SectionBox(props: { title?: string; class?: string; children?: ComponentChildren }) {
  return (
    <section class={'box' + (props.class ? ' ' + props.class : '')}>
      {props.title !== undefined && <h2 class="box-title">{props.title}</h2>}
      {props.children}
    </section>
  );
}

export function HeadRow(props: { title: ComponentChildren; page?: boolean; children?: ComponentChildren }) {
  const Title = props.page ? 'h1' : 'h2';
  return (
    <div class="head-row">
      <Title class={props.page ? 'page-title' : 'head-title'}>{props.title}</Title>
      {props.children && <div class="head-actions">{props.children}</div>}
    </div>
  );
}

export function PageTitle(props: { children: ComponentChildren }) {
  return <HeadRow page title={props.children} />;
}

export function HelpLine(props: { children: ComponentChildren }) {
  return <p class="help">{props.children}</p>;
}

export function FolderPathBox(props: { path: string }) {
  return <div class="path">{props.path}</div>;
}

export function NoticeLine(props: { notice: Notice }) {
  const { tone, text } = props.notice;
  return (
    <div class={'notice notice-' + tone} role={tone === 'error' ? 'alert' : 'status'}>
      {text}
    </div>
  );
}

export function StatusBadge(props: { text: string; tone: BadgeTone }) {
  return <span class={'badge badge-' + props.tone}>{props.text}</span>;
}

export function TagChips(props: { tags: Tag[] }) {
  if (props.tags.length === 0) return null;
  return (
    <span class="chips">
      {props.tags.map((tag) => (
        <span key={tag.text} class={'chip chip-' + tag.tone}>
          {tag.text}
        </span>
      ))}
    </span>
  );
}

// A progress bar; a null fraction is indeterminate and has no value.
export function Progress(props: {
  fraction: number | null;
  moving: boolean;
  label: string;
  tone?: 'accent' | 'mint';
  small?: boolean;
  // A long list's rows: the list itself tells their bars on the screen
  // (useBarsOnScreen), at a cost that does not grow with the number of bars.
  inList?: boolean;
}) {
  const { fraction, moving, label, inList } = props;
  const bar = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = bar.current;
    if (!element || inList) return;
    stillOffScreen.observe(element);
    return () => stillOffScreen.unobserve(element);
  }, [inList]);
  const indeterminate = fraction === null;
  const width = indeterminate ? 100 : Math.min(100, Math.max(0, fraction * 100));
  const classes = [
    'bar',
    props.small ? 'bar-file' : '',
    props.tone === 'mint' ? 'bar-mint' : '',
    moving || indeterminate ? 'bar-striped' : '',
    moving ? 'bar-moving' : '',
  ];
  return (
    <div
      ref={bar}
      class={classes.filter(Boolean).join(' ')}
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={indeterminate ? undefined : progressValue(fraction)}
    >
      <div class="bar-fill" style={{ width: width + '%' }} />
    </div>
  );
}

// Bars off the screen stand still: their stripes stop and their fill takes a
// new value at once. An animation the engine cannot run on its compositor (and
// a fill easing to its new width is laid out at every frame) costs the page a
// frame whether or not it is seen. The few bars of a panel are watched one by
// one; the rows of a list are not (the engine works out every watched element
// at every frame).
const stillOffScreen = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    const element = entry.target as HTMLElement;
    if (entry.isIntersecting) delete element.dataset.offScreen;
    else element.dataset.offScreen = '';
  }
});

export function PosterPlaceholder() {
  const holes = [10, 25, 40, 55, 70, 85];
  return (
    <svg
      class="placeholder"
      viewBox="0 0 78 106"
      aria-hidden="true"
      focusable="false"
    >
      {holes.map((y) => (
        <g key={y} opacity="0.22">
          <rect x="6" y={y} width="7" height="6" rx="1.5" />
          <rect x="65" y={y} width="7" height="6" rx="1.5" />
        </g>
      ))}
      <rect x="20" y="22" width="38" height="62" rx="3" fill="none" stroke-width="1.5" opacity="0.35" />
      <path d="M34 45.5v15l12-7.5z" opacity="0.45" />
    </svg>
  );
}

// The 59 x 80 frame of a row's poster, or the placeholder. A list draws a
// thousand of them, so a row's placeholder is one element painted by the
// style sheet rather than a drawing of its own.
export function Thumb(props: { image: string | null }) {
  return (
    <span class="thumb">
      {props.image ? <img src={props.image} alt="" /> : <span class="placeholder placeholder-row" />}
    </span>
  );
}

type ButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'class'> & {
  variant?: 'primary' | 'secondary' | 'compact';
};

export function Button({ variant = 'primary', type = 'button', ...rest }: ButtonProps) {
  return <button {...rest} type={type} class={'button button-' + variant} />;
}

export function TextLink({ type = 'button', ...rest }: Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'class'>) {
  return <button {...rest} type={type} class="link" />;
}

// Passes on the change the person asked for and shows the view's value
// again until a new view confirms it.
function askOnly<E, K extends keyof E>(control: E, key: K, shown: E[K], onRequest: (requested: E[K]) => void) {
  const requested = control[key];
  control[key] = shown;
  onRequest(requested);
}

// A check box that always shows the view's state: a click only asks for
// the change.
export function Checkbox(props: {
  checked: boolean;
  disabled: boolean;
  onRequest: (checked: boolean) => void;
  class?: string;
  id?: string;
}) {
  return (
    <input
      id={props.id}
      type="checkbox"
      class={'checkbox' + (props.class ? ' ' + props.class : '')}
      checked={props.checked}
      disabled={props.disabled}
      onChange={(event) => askOnly(event.currentTarget, 'checked', props.checked, props.onRequest)}
    />
  );
}

// Keys that move through the options of a closed selector.
const MOVING_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);
function isBrowsingKey(event: KeyboardEvent): boolean {
  const typed = event.key.length === 1 && event.key !== ' ' && !event.ctrlKey && !event.altKey && !event.metaKey;
  return MOVING_KEYS.has(event.key) || typed;
}

// A selector that acts on the service. It shows the view's value; the
// keyboard's arrows and letters only browse the options, and the value the
// person settles on (chosen from the open list, kept with Enter, or left
// by moving the focus away) is asked for once. The view's value shows again
// until a new view confirms the change. Each choice settled on is a request
// of its own: when one was refused or dropped, the view still shows the old
// value and the same choice made again is asked for again.
export function Select(props: {
  id?: string;
  value: string;
  label: string;
  disabled?: boolean;
  class?: string;
  onRequest: (value: string) => void;
  children: ComponentChildren;
}) {
  const [browsed, setBrowsed] = useState<string | null>(null);
  const browsing = useRef(false);

  const settle = (chosen: string) => {
    setBrowsed(null);
    if (chosen !== props.value) props.onRequest(chosen);
  };

  return (
    <select
      id={props.id}
      class={'select' + (props.class ? ' ' + props.class : '')}
      aria-label={props.id ? undefined : props.label}
      title={props.label}
      value={browsed ?? props.value}
      disabled={props.disabled}
      onKeyDown={(event) => {
        if (isBrowsingKey(event)) {
          browsing.current = true;
        } else if (event.key === 'Enter' && browsed !== null) {
          event.preventDefault();
          settle(browsed);
        } else if (event.key === 'Escape' && browsed !== null) {
          // Only the browsing is cancelled, not a dialog around it.
          event.preventDefault();
          event.stopPropagation();
          setBrowsed(null);
        }
      }}
      onKeyUp={() => (browsing.current = false)}
      onChange={(event) => {
        if (browsing.current) setBrowsed(event.currentTarget.value);
        else askOnly(event.currentTarget, 'value', props.value, settle);
      }}
      onBlur={() => {
        if (browsed !== null) settle(browsed);
      }}
    >
      {props.children}
    </select>
  );
}

export function Chevron(props: { open: boolean }) {
  return (
    <svg class={'chevron' + (props.open ? '' : ' chevron-closed')} viewBox="0 0 12 8" aria-hidden="true" focusable="false">
      <path d="M1.5 1.5 6 6l4.5-4.5" fill="none" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round" />
    </svg>
  );
}

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

// The open dialogs, the last opened on top: only the top one takes Escape
// and keeps the focus.
const openDialogs: object[] = [];

// The dialog's first control (or one marked to start with), else the box.
function focusFirst(inside: HTMLElement) {
  const first =
    inside.querySelector<HTMLElement>('[data-autofocus]:not([disabled])') ?? inside.querySelector<HTMLElement>(FOCUSABLE);
  (first ?? inside).focus();
}

// A modal dialog: keeps the keyboard focus inside while open (also when
// the control that had it goes away with a new view), gives it back when
// it closes, and reports Escape. It closes only when the view says so.
export function Dialog(props: {
  title: ComponentChildren;
  description?: ComponentChildren;
  wide?: boolean;
  alert?: boolean;
  onEscape: () => void;
  children: ComponentChildren;
}) {
  const box = useRef<HTMLDivElement>(null);
  const onEscape = useRef(props.onEscape);
  onEscape.current = props.onEscape;

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const inside = box.current;
    const me = {};
    openDialogs.push(me);
    if (inside) focusFirst(inside);

    // On the document, so that a click on the overlay does not let the
    // keyboard escape the dialog.
    const onKeyDown = (event: KeyboardEvent) => {
      if (openDialogs[openDialogs.length - 1] !== me || event.defaultPrevented) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        onEscape.current();
        return;
      }
      if (event.key !== 'Tab' || !inside) return;
      const items = Array.from(inside.querySelectorAll<HTMLElement>(FOCUSABLE));
      const at = document.activeElement;
      const away = !inside.contains(at) || at === inside;
      if (items.length === 0) {
        event.preventDefault();
        inside.focus();
      } else if (event.shiftKey && (away || at === items[0])) {
        event.preventDefault();
        items[items.length - 1].focus();
      } else if (!event.shiftKey && (away || at === items[items.length - 1])) {
        event.preventDefault();
        items[0].focus();
      }
    };
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      openDialogs.splice(openDialogs.indexOf(me), 1);
      if (before && before.isConnected) before.focus();
    };
  }, []);

  // A new view may take away the control that had the focus (the share
  // form's button once its answer arrives): the focus comes back inside.
  useEffect(() => {
    const inside = box.current;
    const at = document.activeElement;
    if (inside && (at === null || at === document.body)) focusFirst(inside);
  });

  const titleId = useId('dialog-title');
  const descriptionId = useId('dialog-description');
  return (
    <div class="overlay">
      <div
        ref={box}
        class={'dialog' + (props.wide ? ' dialog-wide' : '')}
        role={props.alert ? 'alertdialog' : 'dialog'}
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={props.description !== undefined ? descriptionId : undefined}
        tabIndex={-1}
      >
        <h2 id={titleId} class="dialog-title">
          {props.title}
        </h2>
        {props.description !== undefined && (
          <div id={descriptionId} class="dialog-description">
            {props.description}
          </div>
        )}
        {props.children}
      </div>
    </div>
  );
}

export function DialogButtons(props: { children: ComponentChildren }) {
  return <div class="dialog-buttons">{props.children}</div>;
}

let nextId = 0;
// A document-unique id that stays with the component.
export function useId(prefix: string): string {
  const id = useRef<string | null>(null);
  if (id.current === null) id.current = `${prefix}-${++nextId}`;
  return id.current;
}

// Local state that starts again from `initial()` whenever `source` changes,
// such as typed text that a new value from the view replaces.
export function useFreshOn<T>(source: unknown, initial: () => T): [T, (value: T) => void] {
  const [state, setState] = useState(() => ({ source, value: initial() }));
  let current = state;
  if (!Object.is(state.source, source)) {
    current = { source, value: initial() };
    setState(current);
  }
  return [current.value, (value: T) => setState({ source, value })];
}
